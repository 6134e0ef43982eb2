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
    return out;
}

}  // namespace

TEST(CommMode, BothFormsNameOnlyWhatTheyHold)
{
    struct Case {
        const char* text;
        const char* named;
    };
    const Case cases[] = {
        {"9600,N,8,1", "baud 9600;parity N;data 8;stop 1;"},
        {"baud=9600 parity=N data=8 stop=1", "baud 9600;parity N;data 8;stop 1;"},
        {"BAUD=19200 Parity=e", "baud 19200;parity E;"},
        {"stop=1.5 data=5", "data 5;stop 1.5;"},
        {"  parity=o   xon=on octs=off ", "parity O;xon on;octs off;"},
        {"19200", "baud 19200;"},
        {"2400,m", "baud 2400;parity M;"},
        {",s,,2", "parity S;stop 2;"},
        {"115200 , n , 7 , 1", "baud 115200;parity N;data 7;stop 1;"},
        {"COM3: baud=4800", "baud 4800;"},
        {"com12:9600,e,7,1", "baud 9600;parity E;data 7;stop 1;"},
        {"baud=300 baud=600", "baud 600;"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(parseCommMode(c.text)), c.named) << c.text;
}

TEST(CommMode, UnknownItemsAndValuesAreRefused)
{
    const char* refused[] = {
        "",           " ",         ",,,",      "9600,N,8,1,x", "9600,Q,8,1",  "9600,N,9,1",
        "9600,N,8,3", "-9600",     "0",        "96OO",         "99999999999", "baud=9600 foo=1",
        "baud=",      "parity=NE", "data=4",   "stop=1.0",     "xon=yes",     "baud=9600 parity",
        "dtr=on",     "rts=hs",    "idsr=off", "to=on",        "baud = 9600", "9600;N;8;1",
    };
    for (const char* text : refused) EXPECT_FALSE(parseCommMode(text).has_value()) << '"' << text << '"';
}
