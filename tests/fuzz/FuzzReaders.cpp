// Feeds arbitrary bytes to every data-file reader. A reader may refuse its
// input with a UserError; anything else (a crash, another exception, a
// sanitizer report, a result outside the tables) is a fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Errors.h"
#include "base/TextRecord.h"
#include "run/RouteFiles.h"

using namespace ferovia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
        case 0: {
            auto entries = parseSelectionList(text, "f1.txt");
            if (entries.empty() || entries.size() > kMaxSelectionEntries) std::abort();
            break;
        }
        case 1: {
            auto names = parseItineraryFile(text, "trajet01.txt");
            if (names.empty() || names.size() > kMaxItineraryNames) std::abort();
            for (const auto& name : names) routeFilePath(name);
            break;
        }
        case 2: {
            RouteFile route = parseRouteFile(text, "temp/x.txt");
            if (route.StepCount < 1 || route.StepCount > kMaxRouteSteps) std::abort();
            if (!(route.Steps[0] == RouteStep{}) || !(route.Steps[route.StepCount + 1] == RouteStep{})) std::abort();
            break;
        }
        case 3: {
            TextRecordReader in(text, "x.txt");
            while (!in.atEnd()) in.readInt32();
            break;
        }
        default: {
            TextRecordReader in(text, "x.txt");
            TextRecordWriter out;
            while (!in.atEnd()) out.string(in.readString());
            break;
        }
        }
    } catch (const UserError&) {
    }
    return 0;
}
