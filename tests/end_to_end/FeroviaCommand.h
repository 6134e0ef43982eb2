#pragma once
// One headless `ferovia -C FOLDER ARGS…` run to its end, for the tests of the
// commands: started from FOLDER's parent, its input closed (a command that
// waited on it would otherwise never end), given a generous 30 s, then killed.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace ferovia::test {

struct Outcome {
    std::optional<int> status;  // none when killed after the 30 s
    std::string output;
    std::string errors;
};

inline Outcome runFerovia(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {FEROVIA_BINARY, "-C", folder.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, {}, folder.parent_path(), "ferovia");
    child.closeInput();
    std::optional<int> status = child.waitFor(std::chrono::seconds(30));
    return {status, child.output(), child.errors()};
}

}  // namespace ferovia::test
