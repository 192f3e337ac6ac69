// APP, DBG, DLL and RND: the services a plug-in's binding holds while it is bound. Only APP is
// called; the other three offer nothing.
#pragma once

#include <cstdint>

#include "framework/contract.h"
#include "host/shell/version.h"

namespace host {

class HostDebug final : public DebugService {};
class HostLibraries final : public LibraryService {};
class HostRandom final : public RandomService {};

class HostApp final : public AppService {
public:
    // The release and version menuhost answers are the project's own (version.h).
    int32_t GetAppValueB() override { return (kVersionMajor << 8) | kVersionMinor; }
    int32_t GetAppValueA() override { return 1; }
    const int32_t* GetAppRecord() override { return record_; }

private:
    int32_t record_[4] = {kVersionMajor, kVersionMinor, kVersionPatch, 0};
};

} // namespace host
