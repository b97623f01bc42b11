// Linked into every harness: refused inputs must not flood the output. The
// front end's SDL log is switched off, and libFuzzer is told to close the
// standard error of the code under test (-close_fd_mask=2; libFuzzer and the
// sanitizers keep a copy for their own reports, so crashes still show). An
// explicit -close_fd_mask on the command line wins.
#include <cstdint>
#include <vector>

#include <SDL.h>

namespace {

void no_log(void*, int, SDL_LogPriority, const char*) {}

const bool quiet = [] {
    SDL_LogSetOutputFunction(no_log, nullptr);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)quiet;
    static char flag[] = "-close_fd_mask=2";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), flag);
    args.push_back(nullptr);
    *argc = int(args.size() - 1);
    *argv = args.data();
    return 0;
}
