// The picture from the shell's state: a host menu built from a menu document and laid out on
// the display, the display's labels, and the screens of the settings, drawn and read back with
// a strict XML reader.
#include "host/picture/screen_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "host/picture/picture_text.h"
#include "tests/host/picture/xml_tree.h"
#include "tests/platform/code_page.h"

namespace host {
namespace {

using xmltest::Node;

// Tests the SVG picture of a screen by building the shell's own state for it: a Scene parses menu
// INI text into a HostMenu, lays it out for a display size, adds labels to a HostDisplay, and
// hands all of it with the ShellSettings to DrawScreen. Draw parses the returned text with a
// strict XML reader, so any picture that is not well-formed fails, and the tests then query the
// tree through Find, Child, RectOf and Structure by class and attribute. Layout tests read the
// boxes straight from the HostMenu as well, to compare the picture with the layout it came from.
// Scenes are independent, so each case builds its own.
IniFile Parse(const std::string& text) {
    IniFile file;
    const IniResult r = ParseIniText("menus\\test.ini", text.c_str(), text.size(), &file);
    EXPECT_EQ(r.ok, 1) << r.message;
    return file;
}

// A screen's state as the shell holds it: its menu on a display with labels.
struct Scene {
    // Builds the menu, lays it out for the given size and then makes every page visible. Drawing
    // skips hidden sub-menus, so without this step nothing of the menu would appear.
    explicit Scene(const std::string& layout, int32_t width = 640, int32_t height = 480) {
        display.width = width;
        display.height = height;
        menu = std::make_unique<HostMenu>(&journal, nullptr);
        std::string error;
        EXPECT_EQ(menu->Build(Parse(layout), &error), 1) << error;
        menu->LayOut(width, height);
        // The plug-ins show their sub-menus on entry.
        for (auto& page : menu->pages) {
            page->visible = 1;
        }
    }
    HostLabel* AddLabel(const char* text, int32_t x, int32_t y, int32_t alignment,
                        int32_t size = 14, int32_t style = 0) {
        // Zero-initialised first so every field not set below is zero. The last byte of each
        // colour is left at zero.
        LabelDescription d{};
        d.text = text;
        d.x = x;
        d.y = y;
        std::strcpy(d.fontFace, "Arial");
        d.fontSize = size;
        d.style = style;
        d.alignment = alignment;
        const uint8_t grey[4] = {128, 128, 128, 0};
        const uint8_t dark[4] = {32, 32, 32, 0};
        std::memcpy(d.colour1, grey, 4);
        std::memcpy(d.colour2, dark, 4);
        // CreateTextLabel returns an untyped handle; the cast gives tests access to the label's
        // fields, such as visible.
        return static_cast<HostLabel*>(display.CreateTextLabel(&d));
    }
    HostControl* Control(int32_t sub, int32_t index, int32_t kind) {
        // Looks up a control by its index within sub-menu sub and its kind; there is no null
        // check, so the sub-menu must exist in the layout.
        return menu->SubMenu(sub)->Find(index, kind);
    }
    // Draws the scene and reads the picture back; a picture that is not XML fails the test.
    std::unique_ptr<Node> Draw(bool loaded = true) {
        // With loaded false the menu is passed as nullptr, which makes DrawScreen draw the list of
        // screens to load from settings (see the last test).
        svg = DrawScreen("Test", loaded ? menu.get() : nullptr, display, settings);
        xmltest::Reader reader(svg);
        auto root = reader.Parse();
        // On failure, prints the reader's error and the first 2000 characters of the picture.
        EXPECT_NE(root, nullptr) << reader.Error() << "\n" << svg.substr(0, 2000);
        return root;
    }

    Journal journal;
    HostDisplay display{&journal};
    std::unique_ptr<HostMenu> menu;
    ShellSettings settings;
    std::string svg;
};

// Every node of the tree, gathered by Node::Walk; Find and Structure both rely on its order being
// document order.
std::vector<const Node*> All(const Node& root) {
    std::vector<const Node*> all;
    root.Walk(&all);
    return all;
}

// The elements of class `cls` with attribute `key` = `value` (any when key is empty).
std::vector<const Node*> Find(const Node& root, const std::string& cls,
                              const std::string& key = std::string(),
                              const std::string& value = std::string()) {
    // Matches on one class among the node's classes, so an element with several classes is found
    // under each of them.
    std::vector<const Node*> found;
    for (const Node* n : All(root)) {
        if (n->HasClass(cls) && (key.empty() || n->Attr(key) == value)) {
            found.push_back(n);
        }
    }
    return found;
}

// Only the first direct child with that name is returned, or nullptr; callers dereference the
// result without checking.
const Node* Child(const Node& node, const std::string& name) {
    for (const auto& c : node.children) {
        if (c->name == name) {
            return c.get();
        }
    }
    return nullptr;
}

// std::stoi throws on an empty or non-numeric attribute, so a rect without these attributes ends
// the test with an exception.
Box RectOf(const Node& rect) {
    return Box{std::stoi(rect.Attr("x")), std::stoi(rect.Attr("y")), std::stoi(rect.Attr("width")),
               std::stoi(rect.Attr("height"))};
}

// Compares field by field so a failure names the coordinate that differs.
void ExpectBox(const Box& actual, const Box& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

// Edges may touch: a box exactly the size of the outer one counts as inside.
bool Inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Button2 gives its whole box, Start5 gives only X, SubMenu6 and List1 give whole boxes, and Text2
// gives only Y; the test below checks that each missing value comes from the automatic layout.
constexpr const char* kPlaced = "[Menu]\nTitle=Placed\n"
                                "[Button2]\nText=Go\nX=10\nY=20\nWidth=30\nHeight=40\n"
                                "[Start5]\nText=Fly\nX=300\n"
                                "[SubMenu6]\nText=Setup\nX=50\nY=60\nWidth=500\nHeight=300\n"
                                "[SubMenu6.List1]\nText=Year\nX=60\nY=100\nWidth=200\nHeight=150\n"
                                "[SubMenu6.Text2]\nText=Note\nY=280\n";

TEST(PictureLayout, RectanglesFromTheMenuFileAndTheAutomaticLayoutForWhatItLeavesOut) {
    Scene scene(kPlaced);
    const auto root = scene.Draw();
    ASSERT_NE(root, nullptr);
    const auto go = Find(*root, "button", "data-id", "2");
    ASSERT_EQ(go.size(), 1u);
    ExpectBox(RectOf(*Child(*go[0], "rect")), Box{10, 20, 30, 40});
    // Only X given: the rest of the start control's box is the automatic one.
    Scene automatic("[Button2]\nText=Go\n[Start5]\nText=Fly\n[SubMenu6]\nText=Setup\n"
                    "[SubMenu6.List1]\nText=Year\n[SubMenu6.Text2]\nText=Note\n");
    const Box autoStart = automatic.menu->Button(5)->box;
    const auto fly = Find(*root, "button", "data-id", "5");
    ASSERT_EQ(fly.size(), 1u);
    EXPECT_TRUE(fly[0]->HasClass("start"));
    ExpectBox(RectOf(*Child(*fly[0], "rect")),
              Box{300, autoStart.y, autoStart.width, autoStart.height});
    const auto panel = Find(*root, "panel");
    ASSERT_EQ(panel.size(), 1u);
    ExpectBox(RectOf(*panel[0]), Box{50, 60, 500, 300});
    const auto listbox = Find(*root, "listbox");
    ASSERT_EQ(listbox.size(), 1u);
    ExpectBox(RectOf(*listbox[0]), Box{60, 100, 200, 150});
    const Box note = scene.Control(6, 2, kKindText)->box;
    EXPECT_EQ(note.y, 280);
    EXPECT_EQ(note.x,
              automatic.Control(6, 2, kKindText)->box.x - automatic.menu->SubMenu(6)->box.x + 50);
}

TEST(PictureLayout, AutomaticLayoutKeepsEveryMenuReadableOnAnyDisplay) {
    const std::string layout = "[Menu]\nTitle=Auto\n"
                               "[Button1]\nText=Back\n[Button2]\nText=Next\n[Start3]\nText=Fly\n"
                               "[SubMenu6]\nText=Lists\n[SubMenu6.List1]\nText=A\n"
                               "[SubMenu6.List2]\nText=B\n[SubMenu6.List3]\nText=C\n"
                               "[SubMenu6.Text4]\nText=D\n[SubMenu6.Text5]\nText=E\n"
                               "[SubMenu7]\nText=Other\n";
    // Three display sizes; each must keep the layout rules below.
    const struct { int32_t width, height; } displays[] = {{640, 480}, {1024, 768}, {800, 600}};
    for (const auto& d : displays) {
        SCOPED_TRACE(testing::Message() << d.width << " x " << d.height);
        Scene scene(layout, d.width, d.height);
        HostMenu& m = *scene.menu;
        const Box screen{0, 0, d.width, d.height};
        // Buttons: one row along the bottom, left to right, apart, on the display.
        for (size_t i = 0; i < m.buttons.size(); ++i) {
            const Box& b = m.buttons[i]->box;
            EXPECT_TRUE(Inside(b, screen));
            // Each button lies in the bottom quarter of the display: at 640 x 480 its top is below
            // y = 360.
            EXPECT_GT(b.y, d.height * 3 / 4);
            EXPECT_GT(b.width, 0);
            if (i > 0) {
                const Box& before = m.buttons[i - 1]->box;
                EXPECT_EQ(b.y, before.y);
                EXPECT_GE(b.x, before.x + before.width);
            }
        }
        // Sub-menus of one page side by side between the title and the buttons.
        const Box& lists = m.SubMenu(6)->box;
        const Box& other = m.SubMenu(7)->box;
        EXPECT_GE(other.x, lists.x + lists.width);
        EXPECT_GE(lists.y, m.titleBox.y + m.titleBox.height);
        EXPECT_LE(lists.y + lists.height, m.buttons[0]->box.y);
        // Inside a sub-menu: lists in columns, text rows below them, all inside it.
        const HostPage& page = *m.SubMenu(6);
        for (size_t i = 0; i < page.controls.size(); ++i) {
            const HostControl& c = *page.controls[i];
            EXPECT_TRUE(Inside(c.box, lists)) << c.name;
            EXPECT_GT(c.box.height, 0) << c.name;
        }
        const Box& a = page.controls[0]->box;
        const Box& b = page.controls[1]->box;
        const Box& text4 = page.controls[3]->box;
        const Box& text5 = page.controls[4]->box;
        EXPECT_EQ(a.y, b.y);
        EXPECT_GE(b.x, a.x + a.width);
        EXPECT_GE(text4.y, a.y + a.height);
        EXPECT_GE(text5.y, text4.y + text4.height);
        // Each list is taller than three rows of 18 pixels.
        EXPECT_GT(a.height, 3 * 18); // room for rows
    }
}

TEST(PictureLayout, PlacesThatAreNoNumbersAreRefusedWithFileAndLine) {
    // A negative number, a word, and exponent notation are all refused as places.
    for (const char* text : {"[Button2]\nText=Go\nX=-5\n", "[SubMenu6]\nWidth=wide\n",
                             "[SubMenu6]\n[SubMenu6.List1]\nHeight=1e3\n"}) {
        SCOPED_TRACE(text);
        Journal journal;
        HostMenu menu(&journal, nullptr);
        std::string error;
        EXPECT_EQ(menu.Build(Parse(text), &error), 0);
        // The error must start with the source path given to ParseIniText and a colon, which comes
        // before the line number.
        EXPECT_NE(error.find("menus\\test.ini:"), std::string::npos) << error;
        EXPECT_NE(error.find("must be a number"), std::string::npos) << error;
    }
}

// A list 184 pixels tall, with a whole box given, in sub-menu 6.
constexpr const char* kListMenu = "[SubMenu6]\nText=Setup\n"
                                  "[SubMenu6.List1]\nText=Aircraft\nX=20\nY=60\nWidth=200\n"
                                  "Height=184\n";

TEST(Picture, ListDrawsTheRowsInItsBoxWithTheSelectedOneInViewAndSignsForTheRest) {
    // 184 pixels hold (184 - 4) / 18 = 10 rows.
    const struct {
        int32_t selected;
        size_t first;
        const char* above;
        const char* below;
    } cases[] = {
        {-1, 0, nullptr, "\xE2\x96\xBC 990 more"},
        {3, 0, nullptr, "\xE2\x96\xBC 990 more"},
        {500, 495, "\xE2\x96\xB2 495 more", "\xE2\x96\xBC 495 more"},
        {999, 990, "\xE2\x96\xB2 990 more", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.selected << " selected");
        Scene scene(kListMenu);
        HostControl* list = scene.Control(6, 1, kKindList);
        // 1000 rows, of which 10 fit. Selecting 500 starts the view at 500 - 10 / 2 = 495, leaving
        // 495 above and 1000 - 505 = 495 below. Selecting 999 stops at the last full view, 990,
        // and selecting 3 or none starts at 0.
        for (int i = 0; i < 1000; ++i) {
            list->items.push_back({"Aircraft " + std::to_string(i), 0});
        }
        list->selected = c.selected;
        const auto root = scene.Draw();
        ASSERT_NE(root, nullptr);
        const auto rows = Find(*root, "row");
        ASSERT_EQ(rows.size(), 10u);
        // Each row carries a data-step that selects it by sub-menu, list index and row number.
        EXPECT_EQ(rows.front()->Attr("data-step"), "select 6 1 " + std::to_string(c.first));
        EXPECT_EQ(rows.front()->AllText(), "Aircraft " + std::to_string(c.first));
        const auto selected = Find(*root, "selected");
        if (c.selected < 0) {
            EXPECT_TRUE(selected.empty());
        } else {
            ASSERT_EQ(selected.size(), 1u);
            EXPECT_EQ(selected[0]->Attr("data-step"), "select 6 1 " + std::to_string(c.selected));
        }
        std::vector<std::string> signs;
        for (const Node* n : Find(*root, "more")) {
            signs.push_back(n->AllText());
        }
        std::vector<std::string> expected;
        if (c.above != nullptr) {
            expected.emplace_back(c.above);
        }
        if (c.below != nullptr) {
            expected.emplace_back(c.below);
        }
        // Order matters: the sign above comes before the sign below.
        EXPECT_EQ(signs, expected);
    }
}

TEST(Picture, HiddenThingsAreAbsentAndDisabledOnesCannotBeClicked) {
    // The [Menu] Page=2 line picks page 2, so SubMenu7 on page 3 stays absent though it is made
    // visible below. Button2 is hidden by its file, Button3 is disabled, and SubMenu8 is on the
    // shown page but hidden.
    Scene scene("[Menu]\nPage=2\n[Button1]\nText=Back\n[Button2]\nText=Gone\nHidden=1\n"
                "[Button3]\nText=Off\nEnabled=0\n"
                "[SubMenu6]\nText=Shown\nPage=2\n[SubMenu6.List1]\nText=Kept\n"
                "[SubMenu6.List2]\nText=Hidden list\n[SubMenu6.Text3]\nText=Hidden text\n"
                "[SubMenu7]\nText=Other page\nPage=3\n[SubMenu7.List1]\nText=Elsewhere\n"
                "[SubMenu8]\nText=Hidden sub-menu\nPage=2\n");
    scene.menu->SubMenu(6)->visible = 1;
    scene.menu->SubMenu(7)->visible = 1;
    scene.menu->SubMenu(8)->visible = 0;
    scene.Control(6, 2, kKindList)->visible = 0;
    scene.Control(6, 3, kKindText)->visible = 0;
    scene.AddLabel("seen", 10, 10, 0);
    // AddLabel returns the display's label so it can be hidden before drawing.
    scene.AddLabel("unseen", 10, 40, 0)->visible = 0;
    const auto root = scene.Draw();
    ASSERT_NE(root, nullptr);
    const std::string all = root->AllText();
    for (const char* absent : {"Gone", "Hidden list", "Hidden text", "Other page", "Elsewhere",
                               "Hidden sub-menu", "unseen"}) {
        EXPECT_EQ(all.find(absent), std::string::npos) << absent;
    }
    for (const char* present : {"Back", "Off", "Shown", "Kept", "seen"}) {
        EXPECT_NE(all.find(present), std::string::npos) << present;
    }
    EXPECT_TRUE(Find(*root, "button", "data-id", "2").empty());
    const auto off = Find(*root, "button", "data-id", "3");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_TRUE(off[0]->HasClass("disabled"));
    // A disabled button is drawn but carries no data-step, so it offers nothing to press. The
    // enabled one carries "press" and its id.
    EXPECT_EQ(off[0]->attributes.count("data-step"), 0u);
    EXPECT_EQ(Find(*root, "button", "data-id", "1")[0]->Attr("data-step"), "press 1");
}

TEST(Picture, EachAlignmentFlagPutsItsCornerOrEdgeOfTheTextOnThePoint) {
    // Size 20: the ascent is 18.1 pixels, the descent 4.24.
    const struct {
        int32_t alignment;
        const char* anchor;
        double baseline; // from y = 100
    } cases[] = {
        {0, "start", 118.1},  {2, "start", 118.1},  {4, "end", 118.1},    {1, "middle", 118.1},
        {5, "end", 118.1},    {3, "middle", 118.1}, {16, "start", 118.1}, {32, "start", 106.9},
        {64, "start", 95.8},  {96, "start", 95.8},  {68, "end", 95.8},    {66, "start", 95.8},
        {65, "middle", 95.8}, {36, "end", 106.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment);
        Scene scene(kListMenu);
        scene.AddLabel("Label", 300, 100, c.alignment, 20);
        const auto root = scene.Draw();
        ASSERT_NE(root, nullptr);
        const auto labels = Find(*root, "label");
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->Attr("text-anchor"), c.anchor);
        // The second child is the face text and the first is its shadow.
        const Node& face = *labels[0]->children[1];
        ASSERT_TRUE(face.HasClass("face"));
        EXPECT_EQ(face.Attr("x"), "300");
        // A 0.06 tolerance absorbs the rounding of the expected baselines to one decimal.
        EXPECT_NEAR(std::stod(face.Attr("y")), c.baseline, 0.06);
    }
}

TEST(Picture, ColoursFontAndStyleComeFromTheDescription) {
    Scene scene(kListMenu);
    LabelDescription d{};
    d.text = "Styled";
    d.x = 40;
    d.y = 50;
    // The face fills all its bytes with no terminator; the drawn family must stop at 64 characters
    // rather than read past the array.
    std::memset(d.fontFace, 'F', sizeof d.fontFace); // no terminator in its 260 bytes
    d.fontSize = 22;
    // Style 7 sets bold, italic and underline together, as the three checks below show.
    d.style = 7;
    // The fourth colour byte is 9 here and still does not show in the fill, which is built from
    // the first three bytes alone.
    const uint8_t text[4] = {200, 100, 50, 9};
    const uint8_t shadow[4] = {1, 2, 3, 9};
    std::memcpy(d.colour1, text, 4);
    std::memcpy(d.colour2, shadow, 4);
    ASSERT_NE(scene.display.CreateTextLabel(&d), nullptr);
    d.text = "Plain";
    std::strcpy(d.fontFace, "Courier New");
    d.fontSize = 0; // out of range: drawn at 12
    d.style = 0;
    ASSERT_NE(scene.display.CreateTextLabel(&d), nullptr);
    const auto root = scene.Draw();
    ASSERT_NE(root, nullptr);
    const auto labels = Find(*root, "label");
    ASSERT_EQ(labels.size(), 2u);
    const Node& styled = *labels[0];
    // The family starts with the face cut to 64 characters and is followed by a comma and further
    // families.
    EXPECT_EQ(styled.Attr("font-family").rfind(std::string(64, 'F') + ",", 0), 0u);
    EXPECT_EQ(styled.Attr("font-size"), "22");
    EXPECT_EQ(styled.Attr("font-weight"), "bold");
    EXPECT_EQ(styled.Attr("font-style"), "italic");
    EXPECT_EQ(styled.Attr("text-decoration"), "underline");
    const Node& back = *styled.children[0];
    const Node& face = *styled.children[1];
    EXPECT_TRUE(back.HasClass("shadow"));
    EXPECT_EQ(back.Attr("style"), "fill:#010203");
    // 200, 100, 50 give c86432 and 1, 2, 3 give 010203: colour1 fills the face, colour2 the
    // shadow.
    EXPECT_EQ(face.Attr("style"), "fill:#c86432");
    EXPECT_EQ(back.Attr("x"), "41");
    // The shadow sits one pixel right of and one pixel below the face.
    EXPECT_EQ(std::stod(back.Attr("y")), std::stod(face.Attr("y")) + 1);
    const Node& plain = *labels[1];
    EXPECT_EQ(plain.Attr("font-family").rfind("Courier New,", 0), 0u);
    EXPECT_EQ(plain.Attr("font-size"), "12");
    // Style 0 adds none of the three style attributes.
    EXPECT_EQ(plain.attributes.count("font-weight") + plain.attributes.count("font-style") +
                  plain.attributes.count("text-decoration"),
              0u);
}

TEST(Picture, TextsInCodePage932ReadAsTheirCharacters) {
    // Sets the code page used to read text for the scope of the test; if it cannot be set, the
    // test stops here.
    ScopedCodePage page(932);
    ASSERT_TRUE(page.ok());
    Scene scene(kListMenu);
    scene.AddLabel("\x93\xFA\x96\x7B", 10, 10, 0);
    // The row ends in a lone lead byte with no trail byte after it.
    scene.Control(6, 1, kKindList)->items.push_back({"\x83\x5C\x83\x74\x83\x67 \x81", 0});
    const auto root = scene.Draw();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Find(*root, "face")[0]->AllText(), "\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
    // A row with a trail byte that looks like a backslash, and a lead byte at its end.
    EXPECT_EQ(Find(*root, "row")[0]->AllText(),
              "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88 \xEF\xBF\xBD");
}

// The element names, in document order: what the picture is made of, whatever it says.
std::vector<std::string> Structure(const Node& root) {
    // Records each element as name.class, ignoring text and other attributes, so two pictures with
    // the same shape compare equal.
    std::vector<std::string> names;
    for (const Node* n : All(root)) {
        names.push_back(n->name + "." + n->Attr("class"));
    }
    return names;
}

TEST(Picture, HostileTextsChangeNothingButWhatIsDrawn) {
    const std::string markup = "<script>alert('x')</script><rect/>&amp;\"'";
    // Control characters, an escape sequence, a tab and a carriage return; the check below expects
    // each control character to be replaced and the tab to become a space.
    const std::string controls = std::string("a\x01z\x1b[31m\x7f") + "\tq\r";
    const std::string longText(10000, 'W');
    // Every text the picture shows, given the same three texts.
    const auto scene = [&](const std::string& a, const std::string& b, const std::string& c) {
        auto s = std::make_unique<Scene>("[Button1]\n[SubMenu6]\n[SubMenu6.List1]\n"
                                         "[SubMenu6.Text2]\n");
        s->menu->title = a;
        s->menu->Button(1)->caption = b;
        s->menu->SubMenu(6)->caption = c;
        s->menu->SubMenu(6)->visible = 1;
        HostControl* list = s->Control(6, 1, kKindList);
        list->caption = a;
        for (const std::string* row : {&a, &b, &c}) {
            list->items.push_back({*row, 0});
        }
        s->Control(6, 2, kKindText)->caption = b;
        s->Control(6, 2, kKindText)->text = c;
        s->AddLabel(a.c_str(), 600, 470, 68);
        s->AddLabel(c.c_str(), 3, 470, 66);
        return s;
    };
    auto hostile = scene(markup, controls, longText);
    const auto drawn = hostile->Draw();
    ASSERT_NE(drawn, nullptr);
    auto plain = scene("Title", "Button", "Text");
    const auto reference = plain->Draw();
    ASSERT_NE(reference, nullptr);
    // Markup in a text must not add, drop or reorder elements: both drawings have the same
    // structure.
    EXPECT_EQ(Structure(*drawn), Structure(*reference));
    // The only element names a picture may contain; a text that produced any other element, such
    // as a script, fails here.
    const std::set<std::string> allowed = {"svg",  "style", "defs", "linearGradient", "stop",
                                           "rect", "line",  "g",    "text",           "path"};
    for (const Node* n : All(*drawn)) {
        EXPECT_EQ(allowed.count(n->name), 1u) << n->name;
    }
    const std::string all = drawn->AllText();
    // The markup reaches the picture as escaped text, and the XML reader turns it back into these
    // characters.
    EXPECT_NE(all.find("<script>alert('x')</script>"), std::string::npos); // drawn as text
    EXPECT_NE(all.find("a\xEF\xBF\xBDz\xEF\xBF\xBD[31m\xEF\xBF\xBD q\xEF\xBF\xBD"),
              std::string::npos);
    // Clipped to what its box shows: no line of the picture holds the long text whole.
    for (const Node* n : All(*drawn)) {
        if (n->name == "text") {
            // 10000 characters are cut to what their box shows; each text element stays under 400
            // characters.
            EXPECT_LT(n->text.size(), 400u) << n->Attr("class");
        }
    }
    // The long text adds under 8000 bytes to the whole picture, although it is used in four
    // places.
    EXPECT_LT(hostile->svg.size(), plain->svg.size() + 8000);
}

TEST(Picture, ATallTextControlWrapsItsTextAndShowsOnlyTheLinesItHolds) {
    // A text control with a 300 x 100 box at 10, 10 in sub-menu 6.
    Scene scene("[SubMenu6]\n[SubMenu6.Text2]\nText=Details\nX=10\nY=10\nWidth=300\n"
                "Height=100\n");
    std::string words;
    // 3000 words, far more than the box holds, after a first line ended by a newline.
    for (int i = 0; i < 3000; ++i) {
        words += "word" + std::to_string(i) + " ";
    }
    scene.Control(6, 2, kKindText)->text = "First line\n" + words;
    const auto root = scene.Draw();
    ASSERT_NE(root, nullptr);
    std::vector<std::string> lines;
    for (const Node* n : All(*root)) {
        if (n->HasClass("value")) {
            lines.push_back(n->text);
        }
    }
    // 100 pixels: the caption's line, then lines 16 pixels apart from 32 to 98.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "First line");
    // The explicit newline ends the first line; wrapping then starts with the first words.
    EXPECT_EQ(lines[1].rfind("word0 word1 ", 0), 0u);
    for (const std::string& line : lines) {
        // Each line fits 294 pixels at size 13, which is the 300-pixel box less 6, and a break
        // never leaves a trailing space.
        EXPECT_LE(TextWidth(line, 13, false), 294.0) << line;
        EXPECT_NE(line.back(), ' ');
    }
}

TEST(Picture, WithoutAScreenItOffersTheScreensToLoad) {
    Scene scene(kListMenu);
    // A name with a space tests how load steps are quoted.
    for (const char* name : {"Main", "Single Mission"}) {
        ScreenConfig screen;
        screen.name = name;
        scene.settings.screens.push_back(screen);
    }
    const auto root = scene.Draw(false);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> steps;
    for (const Node* n : Find(*root, "button")) {
        steps.push_back(n->Attr("data-step"));
    }
    // The name with a space is quoted in its step; the single-word one is not.
    EXPECT_EQ(steps, (std::vector<std::string>{"load Main", "load \"Single Mission\""}));
    // Without a menu no sub-menu panel is drawn, only the screen buttons.
    EXPECT_TRUE(Find(*root, "panel").empty());
}

} // namespace
} // namespace host
