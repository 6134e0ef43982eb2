// Feeds arbitrary bytes to every data-file reader, and to the route builder. A reader may refuse its
// input with a UserError; anything else (a crash, another exception, a
// sanitizer report, a result outside the tables) is a fault. The bytes go
// first through the text decoding of every data file (a byte-order mark,
// Windows-1252, UTF-16 refused), as readDataFile gives them to the readers.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Errors.h"
#include "base/TextEncoding.h"
#include "base/TextRecord.h"
#include "record/RouteBuilder.h"
#include "run/RouteFiles.h"

using namespace ferovia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        // What every reader gets: UTF-8, without a byte-order mark.
        const std::string decoded = dataFileText(bytes, "x.txt");
        const std::string_view text = decoded;
        if (!isUtf8(text) || text.starts_with("\xEF\xBB\xBF")) std::abort();
        switch (data[0] % 6) {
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
                // The editor's reading that goes on past faults starts as the
                // loader: same first fault, or the same steps.
                RouteReading reading = readRouteText(text, "temp/x.txt");
                RouteFile route;
                try {
                    route = parseRouteFile(text, "temp/x.txt");
                } catch (const UserError& e) {
                    if (reading.faults.empty() || reading.faults.front().message != e.what()) std::abort();
                    throw;
                }
                if (!reading.faults.empty() || reading.steps.size() != static_cast<std::size_t>(route.StepCount))
                    std::abort();
                for (int k = 1; k <= route.StepCount; ++k) {
                    if (!(reading.steps[k - 1] == route.Steps[k])) std::abort();
                    // What the run sends lies within the station's ranges.
                    if (!stepFieldsSent(route.Steps[k], k)) continue;
                    const auto fields = routeStepFields(route.Steps[k]);
                    for (int f = 0; f < kRouteStepFields; ++f) {
                        if (f == kDurationField) continue;
                        const FieldRange range = stationFieldRange(f);
                        if (fields[f] < range.low || fields[f] > range.high) std::abort();
                    }
                }
                if (route.StepCount < 1 || route.StepCount > kMaxRouteSteps) std::abort();
                if (!(route.Steps[0] == RouteStep{}) || !(route.Steps[route.StepCount + 1] == RouteStep{}))
                    std::abort();
                break;
            }
            case 3: {
                TextRecordReader in(std::string(text), "x.txt");
                while (!in.atEnd()) in.readInt32();
                break;
            }
            case 4: {
                // UTF-8 is taken as it is; a field printed on a terminal holds no control byte.
                if (isUtf8(bytes) && !bytes.starts_with("\xEF\xBB\xBF") && text != bytes) std::abort();
                for (unsigned char c : printableText(text)) {
                    if (c < 0x20 || c == 0x7F) std::abort();
                }
                break;
            }
            case 5: {
                // The recording log turned into route steps: whatever it builds
                // must read back as records of 16 fields.
                std::string route = draftRouteFromLog(text);
                TextRecordReader back(route, "trajettemp1.txt");
                std::size_t fields = 0;
                while (!back.atEnd()) back.readInt32(), ++fields;
                if (fields == 0 || fields % 16 != 0) std::abort();
                break;
            }
            default: {
                TextRecordReader in(std::string(text), "x.txt");
                TextRecordWriter out;
                while (!in.atEnd()) out.string(in.readString());
                break;
            }
        }
    } catch (const UserError&) {
    }
    return 0;
}
