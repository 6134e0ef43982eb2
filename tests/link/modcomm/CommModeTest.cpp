/*
 * Tests parseCommMode, which reads a serial mode in either the short comma form (speed, parity,
 * data, stop, handshake) or the long name=value form, optionally after a COMn: prefix, and returns
 * nothing when any part is unknown. describe flattens a result into one string in a fixed order
 * that lists only the settings given. Each case therefore states exactly what the parse named and
 * what it left unset.
 */
#include <gtest/gtest.h>

#include "link/modcomm/CommMode.h"

using namespace ferovia::modCOMM;

namespace {

std::string describe(const std::optional<CommMode>& mode)
{
    if (!mode) return "refused";
    std::string out;
    if (mode->baud) out += "baud " + std::to_string(*mode->baud) + ";";
    if (mode->parity) out += std::string("parity ") + *mode->parity + ";";
    if (mode->dataBits) out += "data " + std::to_string(*mode->dataBits) + ";";
    if (mode->stopBits) {
        out += "stop ";
        out += *mode->stopBits == StopBits::One ? "1;" : *mode->stopBits == StopBits::Two ? "2;" : "1.5;";
    }
    if (mode->xon) out += std::string("xon ") + (*mode->xon ? "on;" : "off;");
    if (mode->octs) out += std::string("octs ") + (*mode->octs ? "on;" : "off;");
    if (mode->odsr) out += std::string("odsr ") + (*mode->odsr ? "on;" : "off;");
    if (mode->idsr) out += std::string("idsr ") + (*mode->idsr ? "on;" : "off;");
    // Indexed by the enum's underlying value, so the line-control enum must run off, on, hs, tg in
    // that order.
    const char* lineControls[] = {"off;", "on;", "hs;", "tg;"};
    if (mode->dtr) out += std::string("dtr ") + lineControls[static_cast<int>(*mode->dtr)];
    if (mode->rts) out += std::string("rts ") + lineControls[static_cast<int>(*mode->rts)];
    if (mode->infiniteTimeout) out += std::string("to ") + (*mode->infiniteTimeout ? "on;" : "off;");
    return out;
}

// What the short form sets beside what it names: the flow controls of its
// fifth item, none when it is left off.
const std::string kNoHandshake = "xon off;octs off;odsr off;dtr on;rts on;";
const std::string kXonXoff = "xon on;octs off;odsr off;dtr on;rts on;";
const std::string kHardwareHandshake = "xon off;octs on;odsr on;dtr hs;rts hs;";

}  // namespace

TEST(CommMode, BothFormsNameOnlyWhatTheyHold)
{
    struct Case {
        const char* text;
        std::string named;
    };
    // The long form sets only what it names, while the short form adds the flow controls. Parity
    // letters come out upper case, the output order ignores the input order, and a repeated long
    // item keeps its last value. An abbreviated 11 in the short form also brings stop 2, while the
    // long form's baud=11 with stop=1 keeps stop 1.
    const Case cases[] = {
        {"9600,N,8,1", "baud 9600;parity N;data 8;stop 1;" + kNoHandshake},
        {"baud=9600 parity=N data=8 stop=1", "baud 9600;parity N;data 8;stop 1;"},
        {"BAUD=19200 Parity=e", "baud 19200;parity E;"},
        {"stop=1.5 data=5", "data 5;stop 1.5;"},
        {"  parity=o   xon=on octs=off ", "parity O;xon on;octs off;"},
        {"19200", "baud 19200;" + kNoHandshake},
        {"2400,m", "baud 2400;parity M;" + kNoHandshake},
        {",s,,2", "parity S;stop 2;" + kNoHandshake},
        {"115200 , n , 7 , 1", "baud 115200;parity N;data 7;stop 1;" + kNoHandshake},
        {"COM3: baud=4800", "baud 4800;"},
        {"com12:9600,e,7,1", "baud 9600;parity E;data 7;stop 1;" + kNoHandshake},
        {"baud=300 baud=600", "baud 600;"},
        // The mode command's abbreviated speeds, in both forms; other numbers are speeds as they stand.
        {"11", "baud 110;stop 2;" + kNoHandshake},
        {"15,n,8,1", "baud 150;parity N;data 8;stop 1;" + kNoHandshake},
        {"30", "baud 300;" + kNoHandshake},
        {"60", "baud 600;" + kNoHandshake},
        {"12", "baud 1200;" + kNoHandshake},
        {"24", "baud 2400;" + kNoHandshake},
        {"48", "baud 4800;" + kNoHandshake},
        {"baud=96", "baud 9600;"},
        {"baud=19 stop=1", "baud 19200;stop 1;"},
        {"baud=11 stop=1", "baud 110;stop 1;"},
        {"50", "baud 50;" + kNoHandshake},
        // The fifth item of the short form.
        {"9600,n,8,1,x", "baud 9600;parity N;data 8;stop 1;" + kXonXoff},
        {"96,N,8,1,P", "baud 9600;parity N;data 8;stop 1;" + kHardwareHandshake},
        {",,,,p", kHardwareHandshake},
        {"9600,n,8,1,", "baud 9600;parity N;data 8;stop 1;" + kNoHandshake},
        // Every item of the long form.
        {"to=on xon=off odsr=on octs=on dtr=hs rts=tg idsr=on", "xon off;octs on;odsr on;idsr on;dtr hs;rts tg;to on;"},
        {"COM1: dtr=off rts=hs to=off", "dtr off;rts hs;to off;"},
        {"dtr=on rts=off odsr=off idsr=off", "odsr off;idsr off;dtr on;rts off;"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(parseCommMode(c.text)), c.named) << c.text;
}

TEST(CommMode, UnknownItemsAndValuesAreRefused)
{
    // The long form refuses spaces around =, a mix of both forms, an empty value, or a value its
    // item does not take, such as tg for dtr although rts takes it. The short form refuses a sixth
    // item, a separator other than a comma, and a speed that is 0, signed or contains letters.
    const char* refused[] = {
        "",
        " ",
        ",,,",
        "9600,N,8,1,q",
        "9600,Q,8,1",
        "9600,N,9,1",
        "9600,N,8,3",
        "-9600",
        "0",
        "96OO",
        "99999999999",
        "baud=9600 foo=1",
        "baud=",
        "parity=NE",
        "data=4",
        "stop=1.0",
        "xon=yes",
        "baud=9600 parity",
        "dtr=tg",
        "rts=yes",
        "idsr=hs",
        "to=1",
        "baud = 9600",
        "9600;N;8;1",
        "odsr=",
        "octs=hs",
        ",,,,,",
        "9600,n,8,1,xp",
        "9600,n,8,1,x,x",
        "baud=9600,n,8,1",
        "9600,n,8,1 xon=on",
    };
    for (const char* text : refused) EXPECT_FALSE(parseCommMode(text).has_value()) << '"' << text << '"';
}
