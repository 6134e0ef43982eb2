#pragma once
// "Création du trajet": turns the RecordingLog "temp.txt" into the DraftRoute
// "trajettemp1.txt". Each kept log record becomes a route step that lasts until
// the next record's time, or waits for the detector the next record names;
// two stop steps close the route.
#include <string>
#include <string_view>

#include "base/Captions.h"
#include "base/DataFiles.h"
#include "run/RouteFiles.h"

namespace ferovia {

inline constexpr int kMaxLogRecords = 1000;

// The DraftRoute text for a log text (named in messages as temp.txt). Throws
// UserError when the log is empty, holds more than 1000 records or a short
// last record, a field does not fit, or a record lies more than 32767 s after
// the one before it. A record earlier in the day than the one before it was
// written past midnight when the day's 86400 s added give at most 32767 s;
// otherwise the clock was set back, and the record is dropped.
std::string draftRouteFromLog(std::string_view logText);

// Reads temp.txt (refused unread past 1 Mio), replaces trajettemp1.txt
// atomically and shows the progress in Label28, holding the layout lock from
// the reading on (base/LayoutLock.h: refused while a recording writes the
// log). On a UserError trajettemp1.txt is left as it was.
// A DraftRoute of more steps than a route holds (kMaxRouteSteps) is still
// written; Label28 then says which steps a route cannot hold.
void BuildRoute(Captions& captions);

}  // namespace ferovia
