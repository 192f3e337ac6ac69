#include "host/live/live_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <csignal>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "host/ledger/bounded_text.h"
#include "host/live/live_view.h"
#include "platform/platform.h"

namespace host {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr size_t kHeaderLimit = 8 * 1024;
constexpr size_t kBodyLimit = 4 * 1024;
constexpr auto kSilence = std::chrono::seconds(30);
constexpr size_t kConnections = 64;
// How long pages still open are shown the end before the server closes.
constexpr auto kLastLook = std::chrono::milliseconds(1200);
constexpr auto kInterruptLook = std::chrono::milliseconds(50);

class Server;

// One browser connection: requests read one after the other, each answered by the view.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}
    void Read();
    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

private:
    void OnRead(beast::error_code ec);
    void Answer(const LiveResponse& answer, bool keepAlive);
    // After the last answer: no more is sent, and what the client still sends (the rest of a
    // body too large) is read and dropped for a while, so that closing does not reset the
    // connection before the client has read the answer.
    void Linger();

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    Server& server_;
};

class Server {
public:
    explicit Server(asio::io_context& io) : io_(io), acceptor_(io), timer_(io), interrupts_(io) {}
    // The view that answers; set once the server listens (the view's address has the port).
    void SetView(LiveView* view) { view_ = view; }

    int Listen(uint16_t port, std::string* error) {
        beast::error_code ec;
        const tcp::endpoint at(asio::ip::address_v4::loopback(), port);
        acceptor_.open(at.protocol(), ec);
        if (!ec) {
            acceptor_.bind(at, ec);
        }
        if (!ec) {
            acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        }
        if (ec) {
            *error = Format("cannot listen on 127.0.0.1:%u: %s; give another port with --serve "
                            "PORT (0 takes any free one)",
                            static_cast<unsigned>(port), ec.message().c_str());
            return 0;
        }
        port_ = acceptor_.local_endpoint(ec).port();
        return 1;
    }
    uint16_t Port() const { return port_; }

    void Accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                if (acceptor_.is_open()) {
                    Accept();
                }
                return;
            }
            std::erase_if(connections_,
                          [](const std::weak_ptr<Connection>& c) { return c.expired(); });
            if (connections_.size() < kConnections && !stopped_) {
                auto connection = std::make_shared<Connection>(std::move(socket), *this);
                connections_.push_back(connection);
                connection->Read();
            }
            Accept();
        });
    }

    LiveView& View() { return *view_; }

    // The session has ended: pages still polling see the contract check, then all closes.
    void Finish() {
        if (finishing_) {
            return;
        }
        finishing_ = true;
        timer_.expires_after(kLastLook);
        timer_.async_wait([this](beast::error_code) { Stop(); });
    }

    // Closes the door and every connection; the loop ends when nothing is left to do.
    void Stop() {
        if (stopped_) {
            return;
        }
        stopped_ = true;
        beast::error_code ignored;
        acceptor_.close(ignored);
        timer_.cancel();
        for (auto& weak : connections_) {
            if (auto c = weak.lock()) {
                c->Close();
            }
        }
        connections_.clear();
        interrupts_.cancel();
        if (signals_ != nullptr) {
            signals_->cancel(ignored);
        }
    }

    // Ctrl-C (counted by the platform's handler, as at the prompt, which the program installs
    // before serving) and SIGTERM end the session; a second one stops at once. Where SIGTERM
    // cannot be caught, *why says so.
    int CatchSignals(std::string* why) {
        WatchInterrupts();
#if defined(SIGTERM) && !defined(_WIN32)
        try {
            signals_ = std::make_unique<asio::signal_set>(io_);
            signals_->add(SIGTERM);
        } catch (const std::exception& e) {
            *why = e.what();
            signals_.reset();
            return 0;
        }
        WaitForSignal();
#else
        (void)why;
#endif
        return 1;
    }

private:
    // One way for an interrupt or a signal to end the session: the first ends it (the contract
    // check, pages still open shown it), the next stops the server at once.
    void Interrupted() {
        if (finishing_) {
            Stop();
            return;
        }
        view_->End();
        Finish();
    }

    void WatchInterrupts() {
        interrupts_.expires_after(kInterruptLook);
        interrupts_.async_wait([this](beast::error_code ec) {
            if (ec || stopped_) {
                return;
            }
            if (platform::TakeInterrupts() > 0) {
                Interrupted();
            }
            if (!stopped_) {
                WatchInterrupts();
            }
        });
    }

    void WaitForSignal() {
        signals_->async_wait([this](beast::error_code ec, int) {
            if (ec) {
                return;
            }
            Interrupted();
            if (!stopped_) {
                WaitForSignal();
            }
        });
    }

    asio::io_context& io_;
    LiveView* view_ = nullptr;
    tcp::acceptor acceptor_;
    asio::steady_timer timer_;
    asio::steady_timer interrupts_; // looks for a Ctrl-C every kInterruptLook
    std::unique_ptr<asio::signal_set> signals_;
    std::vector<std::weak_ptr<Connection>> connections_;
    uint16_t port_ = 0;
    bool finishing_ = false;
    bool stopped_ = false;
};

void Connection::Read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kSilence);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
}

void Connection::OnRead(beast::error_code ec) {
    if (ec == http::error::body_limit) {
        LiveResponse r;
        r.status = 413;
        r.body = Format("a request's body holds %zu bytes at most\n", kBodyLimit);
        Answer(r, false);
        return;
    }
    if (ec == http::error::header_limit) {
        LiveResponse r;
        r.status = 431;
        r.body = Format("a request's header holds %zu bytes at most\n", kHeaderLimit);
        Answer(r, false);
        return;
    }
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::eof) {
        Close();
        return;
    }
    if (ec) {
        LiveResponse r;
        r.status = 400;
        r.body = "not an HTTP request this server reads\n";
        Answer(r, false);
        return;
    }
    const http::request<http::string_body>& request = parser_->get();
    LiveRequest asked;
    asked.method = std::string(request.method_string());
    asked.target = std::string(request.target());
    asked.host = std::string(request[http::field::host]);
    asked.body = request.body();
    Answer(server_.View().Handle(asked), request.keep_alive());
}

void Connection::Answer(const LiveResponse& answer, bool keepAlive) {
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(answer.status));
    response_.set(http::field::server, "menuhost");
    response_.set(http::field::content_type, answer.contentType);
    response_.set(http::field::cache_control, "no-store");
    response_.set("X-Content-Type-Options", "nosniff");
    response_.set("Referrer-Policy", "no-referrer");
    response_.set("Content-Security-Policy",
                  "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                  "img-src data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                  "frame-ancestors 'none'");
    if (!answer.allow.empty()) {
        response_.set(http::field::allow, answer.allow);
    }
    if (!answer.location.empty()) {
        response_.set(http::field::location, answer.location);
    }
    response_.keep_alive(keepAlive);
    response_.body() = answer.body;
    response_.prepare_payload();
    http::async_write(stream_, response_,
                      [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
                          if (self->server_.View().EndRequested()) {
                              self->server_.Finish();
                          }
                          if (ec) {
                              self->Close();
                              return;
                          }
                          if (!keepAlive) {
                              self->Linger();
                              return;
                          }
                          self->Read();
                      });
}

void Connection::Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(2));
    buffer_.clear();
    auto self = shared_from_this();
    struct Drain {
        std::shared_ptr<Connection> connection;
        size_t left;
        void operator()(beast::error_code ec, size_t n) {
            left = n < left ? left - n : 0;
            if (ec || left == 0) {
                connection->Close();
                return;
            }
            connection->buffer_.clear();
            connection->stream_.async_read_some(connection->buffer_.prepare(16 * 1024),
                                                std::move(*this));
        }
    };
    stream_.async_read_some(buffer_.prepare(16 * 1024), Drain{self, 1024 * 1024});
}

// Steps typed or piped beside the page: each line is read on a thread of its own (reading
// blocks) and run on the server's thread, one at a time with the page's requests; the next line
// is read once the step is done, so the prompt comes after the step's output.
class TypedSteps : public std::enable_shared_from_this<TypedSteps> {
public:
    TypedSteps(std::weak_ptr<asio::io_context> io, const ServeOptions& options, std::ostream& out,
               Server& server)
        : io_(std::move(io)), in_(*options.steps), prompt_(options.prompt),
          name_(options.prompt ? "prompt" : options.stepsName), out_(out), server_(server) {}

    void ReadNext() {
        // Reading blocks until a line comes, perhaps never: its thread is left running when
        // the session ends, and ends with the process.
        static auto* reader = new asio::thread_pool(1);
        asio::post(*reader, [self = shared_from_this()] { self->ReadLine(); });
    }

private:
    void ReadLine() {
        if (prompt_) {
            out_ << "> " << std::flush;
        }
        std::string line;
        const bool got = static_cast<bool>(std::getline(in_, line));
        if (auto io = io_.lock()) {
            asio::post(*io, [self = shared_from_this(), got, line] { self->Take(got, line); });
        }
    }

    // On the server's thread.
    void Take(bool got, const std::string& line) {
        LiveView& view = server_.View();
        if (view.Ended()) {
            return;
        }
        if (!got) {
            if (prompt_) {
                out_ << "\n";
                view.End();
                server_.Finish();
            }
            return; // piped steps have ended; the page goes on
        }
        const int status = view.RunTyped(line, name_ + ":" + std::to_string(++number_), prompt_);
        if (view.EndRequested()) {
            server_.Finish();
            return;
        }
        if (status == kExitBadInput && !prompt_) {
            return; // as a script stops at its first bad step; the page goes on
        }
        ReadNext();
    }

    std::weak_ptr<asio::io_context> io_;
    std::istream& in_;
    bool prompt_;
    std::string name_;
    std::ostream& out_;
    Server& server_;
    int number_ = 0;
};

std::string Token() {
    unsigned char bytes[16] = {};
    std::string token;
    if (platform::RandomBytes(bytes, sizeof bytes) == 0) {
        return token;
    }
    for (const unsigned char b : bytes) {
        token += Format("%02x", b);
    }
    return token;
}

} // namespace

bool LiveViewBuilt() {
    return true;
}

int Serve(Session& session, OutputCapture& capture, const ServeOptions& options, std::ostream& out,
          std::string* error) {
    const std::string token = Token();
    if (token.empty()) {
        *error = "the system gave no random bytes for the page's token; nothing was served";
        return 0;
    }
    auto io = std::make_shared<asio::io_context>(1);
    Server server(*io);
    if (server.Listen(options.port, error) == 0) {
        return 0;
    }
    LiveView live(session, capture, token, server.Port());
    server.SetView(&live);
    out << "menuhost: the screen is served at " << live.Address()
        << "\nmenuhost: open it in a browser on this machine; Ctrl-C"
        << (options.prompt ? ", quit or Ctrl-D" : " or quit") << " ends the session\n";
    std::string why;
    if (server.CatchSignals(&why) == 0) {
        out << "menuhost: Ctrl-C cannot be caught here (" << why
            << "); end the session with quit or the page's End button\n";
    }
    out.flush();
    server.Accept();
    std::shared_ptr<TypedSteps> typed;
    if (options.steps != nullptr) {
        typed = std::make_shared<TypedSteps>(io, options, out, server);
        typed->ReadNext();
    }
    io->run();
    live.End(); // ended by a stop the view did not see: the contract check all the same
    return 1;
}

} // namespace host
