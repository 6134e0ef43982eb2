/*
 * Checks StationTrafficDecoder, which is fed the bytes a program writes to the station one at a
 * time and gives StationCommand values for them. It handles short station commands, XpressNet
 * frames (including Lenz frames) and SPROG text lines. The tests build bytes by hand or with the
 * link builders, such as speedCommandBytes, accessoryRequestFrame and the Sprog and Lenz helpers.
 * They compare either the decoded fields or the French line that describe gives for each command.
 * A decoder keeps state between feeds: a command or frame under way gives nothing until it ends,
 * and one that is broken off comes out as an incomplete command carrying its bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "link/ArduinoStation.h"
#include "link/Lenz.h"
#include "link/Sprog.h"
#include "link/XpressNet.h"
#include "tools/StationTrafficDecoder.h"

using namespace ferovia;

namespace {

// A single feed may give no command, one, or several, for example an incomplete command together
// with a lone byte that cannot start one; all are kept in the order given.
std::vector<StationCommand> decodeAll(StationTrafficDecoder& decoder, const std::vector<uint8_t>& bytes)
{
    std::vector<StationCommand> out;
    for (uint8_t byte : bytes) {
        for (StationCommand& c : decoder.feed(byte)) out.push_back(std::move(c));
    }
    return out;
}

// Copies the characters as bytes, adding no terminator, so each SPROG line must carry its own CR
// LF.
std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Uses a fresh decoder for each call, so no case inherits a command left under way by the one
// before.
std::vector<std::string> describeAll(const std::vector<uint8_t>& bytes)
{
    StationTrafficDecoder decoder;
    std::vector<std::string> lines;
    for (const StationCommand& c : decodeAll(decoder, bytes)) lines.push_back(describe(c));
    return lines;
}

}  // namespace

TEST(StationTrafficDecoder, ByteStreamsGiveTheirCommands)
{
    // what names the case in the failure message; lines lists every description expected for the
    // whole byte stream, in order.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> lines;
    };
    // Together the cases pin how the decoder resynchronises. A byte that cannot continue the
    // command under way ends that command as incomplete and is then tried as a fresh start. An FF
    // inside a frame is data, and of FF FF FE only the second FF starts a frame. A wrong check
    // byte still decodes, reporting both the received and the expected value. A command or frame
    // still unfinished at the end gives nothing. The strings are compared exactly.
    const Case cases[] = {
        {"speed", {5, 1, 112}, {"commande vitesse : adresse 5, sens 1, vitesse 12"}},
        {"speed 0 backwards", {3, 0, 100}, {"commande vitesse : adresse 3, sens 0, vitesse 0"}},
        {"address 1 then direction 1", {1, 1, 119}, {"commande vitesse : adresse 1, sens 1, vitesse 19"}},
        {"group 1, F0 and F1", {5, 167}, {"groupe de fonctions 1 : adresse 5, F0=1 F1=1 F2=0 F3=0 F4=0"}},
        {"group 1, all on", {99, 181}, {"groupe de fonctions 1 : adresse 99, F0=1 F1=1 F2=1 F3=1 F4=1"}},
        {"group 1, F4 only", {7, 158}, {"groupe de fonctions 1 : adresse 7, F0=0 F1=0 F2=0 F3=0 F4=1"}},
        {"group 2, off", {5, 190}, {"groupe de fonctions 2 : adresse 5, F5=0 F6=0 F7=0 F8=0"}},
        {"group 2, F5 and F7", {5, 195}, {"groupe de fonctions 2 : adresse 5, F5=1 F6=0 F7=1 F8=0"}},
        {"accessory, activate",
         {0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD8},
         {"requête d'accessoire : accessoire 6, position 1, activation, contrôle OK"}},
        {"accessory, deactivate",
         {0xFF, 0xFE, 0x52, 0x01, 0x83, 0xD0},
         {"requête d'accessoire : accessoire 6, position 1, désactivation, contrôle OK"}},
        {"accessory 1, position 0",
         {0xFF, 0xFE, 0x52, 0x00, 0x88, 0xDA},
         {"requête d'accessoire : accessoire 1, position 0, activation, contrôle OK"}},
        {"accessory 1024: FF inside a frame is data",
         {0xFF, 0xFE, 0x52, 0xFF, 0x8F, 0x22},
         {"requête d'accessoire : accessoire 1024, position 1, activation, contrôle OK"}},
        {"bad check byte",
         {0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD9},
         {"requête d'accessoire : accessoire 6, position 1, activation, contrôle FAUX (reçu 0xD9, attendu 0xD8)"}},
        {"another XpressNet message",
         {0xFF, 0xFE, 0xE3, 0x00, 0x00, 0x03, 0xE0},
         {"trame XpressNet : en-tête 0xE3, données 0x00 0x00 0x03, contrôle OK"}},
        {"Lenz locomotive speed",
         {0xFF, 0xFE, 0xE4, 0x12, 0x00, 0x03, 0x94, 0x61},
         {"trame Lenz vitesse : adresse 3, sens 1, vitesse 20, contrôle OK"}},
        {"Lenz function groups",
         {0xFF, 0xFE, 0xE4, 0x20, 0x00, 0x03, 0x11, 0xD6, 0xFF, 0xFE, 0xE4, 0x21, 0x00, 0x03, 0x08, 0xCE},
         {"trame Lenz groupe de fonctions 1 : adresse 3, F0=1 F1=1 F2=0 F3=0 F4=0, contrôle OK",
          "trame Lenz groupe de fonctions 2 : adresse 3, F5=0 F6=0 F7=0 F8=1, contrôle OK"}},
        {"Lenz frame with a bad check byte",
         {0xFF, 0xFE, 0xE4, 0x12, 0x00, 0x03, 0x14, 0x60},
         {"trame Lenz vitesse : adresse 3, sens 0, vitesse 20, contrôle FAUX (reçu 0x60, attendu 0xE1)"}},
        {"SPROG address and speed lines",
         {'A', ' ', '3', '\r', '\n', '>', ' ', '5', '0', '\r', '\n', '<', ' ', '0', '\r', '\n'},
         {"ligne SPROG « A 3 » : adresse 3", "ligne SPROG « > 50 » : vitesse 50, sens 1",
          "ligne SPROG « < 0 » : vitesse 0, sens 2"}},
        {"SPROG accessory packet",
         bytesOf("O 81 FC 7D\r\n"),
         {"ligne SPROG « O 81 FC 7D » : accessoire 3, position 0, contrôle OK"}},
        {"SPROG function packets, short and long address",
         bytesOf("O 5 81 84\r\nO C3 E8 B0 9B\r\n"),
         {"ligne SPROG « O 5 81 84 » : groupe de fonctions 1, adresse 5, F0=0 F1=1 F2=0 F3=0 F4=0, contrôle OK",
          "ligne SPROG « O C3 E8 B0 9B » : groupe de fonctions 2, adresse 1000, F5=0 F6=0 F7=0 F8=0, contrôle OK"}},
        {"SPROG packet with a bad error byte",
         bytesOf("O 84 FF 7C\r\n"),
         {"ligne SPROG « O 84 FF 7C » : accessoire 16, position 1, contrôle FAUX (reçu 0x7C, attendu 0x7B)"}},
        {"SPROG lines that say nothing known",
         bytesOf("O 1 2 3 4 4\r\nA x\r\nO 081 F9\r\n"),
         {"ligne SPROG « O 1 2 3 4 4 » : paquet DCC d'un autre type, contrôle OK", "ligne SPROG « A x » non reconnue",
          "ligne SPROG « O 081 F9 » non reconnue"}},
        {"a SPROG line cut by a byte that is no text, then a command",
         {'A', ' ', '3', 130, 5, 1, 112},
         {"commande incomplète : 65, 32, 51", "octet sans commande : 130",
          "commande vitesse : adresse 5, sens 1, vitesse 12"}},
        {"a SPROG line too long to be one",
         bytesOf("O 1 2 3 4 5 6 7 8 9"),
         {"commande incomplète : 79, 32, 49, 32, 50, 32, 51, 32, 52, 32, 53, 32, 54, 32, 55, 32, 56",
          "commande incomplète : 32"}},
        {"header 0x52 whose second byte is no accessory byte",
         {0xFF, 0xFE, 0x52, 0x01, 0x10, 0x43},
         {"trame XpressNet : en-tête 0x52, données 0x01 0x10, contrôle OK"}},
        {"frame without data",
         {0xFF, 0xFE, 0x20, 0x21},
         {"trame XpressNet : en-tête 0x20, données aucune, contrôle FAUX (reçu 0x21, attendu 0x20)"}},
        {"commands back to back",
         {5, 1, 112, 5, 167, 0xFF, 0xFE, 0x52, 0x00, 0x88, 0xDA, 5, 190},
         {"commande vitesse : adresse 5, sens 1, vitesse 12",
          "groupe de fonctions 1 : adresse 5, F0=1 F1=1 F2=0 F3=0 F4=0",
          "requête d'accessoire : accessoire 1, position 0, activation, contrôle OK",
          "groupe de fonctions 2 : adresse 5, F5=0 F6=0 F7=0 F8=0"}},
        {"bytes that start nothing",
         {0, 2 + 128, 211, 254},
         {"octet sans commande : 0", "octet sans commande : 130", "octet sans commande : 211",
          "octet sans commande : 254"}},
        {"address then nonsense", {5, 130}, {"commande incomplète : 5", "octet sans commande : 130"}},
        {"address, direction, then a new address",
         {5, 1, 7, 0, 105},
         {"commande incomplète : 5, 1", "commande vitesse : adresse 7, sens 0, vitesse 5"}},
        {"speed byte beyond step 19", {5, 1, 120}, {"commande incomplète : 5, 1", "octet sans commande : 120"}},
        {"address then a new address",
         {5, 6, 150},
         {"commande incomplète : 5", "groupe de fonctions 1 : adresse 6, F0=0 F1=0 F2=0 F3=0 F4=0"}},
        {"FF without FE",
         {0xFF, 5, 1, 112},
         {"commande incomplète : 255", "commande vitesse : adresse 5, sens 1, vitesse 12"}},
        {"FF FF FE starts a frame at the second FF",
         {0xFF, 0xFF, 0xFE, 0x52, 0x00, 0x88, 0xDA},
         {"commande incomplète : 255", "requête d'accessoire : accessoire 1, position 0, activation, contrôle OK"}},
        {"a command under way says nothing yet", {5, 1}, {}},
        {"a frame under way says nothing yet", {0xFF, 0xFE, 0x52, 0x01}, {}},
    };
    // The case name is streamed after the check, so a failure says which stream differed.
    for (const Case& c : cases) EXPECT_EQ(describeAll(c.bytes), c.lines) << c.what;
}

TEST(StationTrafficDecoder, CommandsCarryTheirValuesAndBytes)
{
    StationTrafficDecoder decoder;
    // A speed command followed directly by an accessory frame; each decoded command must carry
    // exactly its own bytes and none of its neighbour's.
    std::vector<uint8_t> bytes = speedCommandBytes(42, 0, 7);
    std::vector<uint8_t> frame = accessoryRequestFrame(1023, 1, false);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    std::vector<StationCommand> out = decodeAll(decoder, bytes);
    ASSERT_EQ(out.size(), 2u);

    EXPECT_EQ(out[0].kind, StationCommand::Kind::Speed);
    EXPECT_EQ(out[0].bytes, speedCommandBytes(42, 0, 7));
    EXPECT_EQ(out[0].address, 42);
    EXPECT_EQ(out[0].direction, 0);
    EXPECT_EQ(out[0].speed, 7);

    EXPECT_EQ(out[1].kind, StationCommand::Kind::AccessoryRequest);
    EXPECT_EQ(out[1].bytes, frame);
    EXPECT_EQ(out[1].accessory, 1023);
    EXPECT_EQ(out[1].position, 1);
    EXPECT_FALSE(out[1].activate);
    EXPECT_TRUE(out[1].checkOk);
}

// One decoder is reused for every frame, so the test also shows that each complete frame leaves
// the decoder ready for the next one.
TEST(StationTrafficDecoder, EveryAccessoryFrameTheSystemBuildsDecodesBack)
{
    StationTrafficDecoder decoder;
    for (int accessory = 1; accessory <= kMaxAccessoryNumber; ++accessory) {
        for (int position : {0, 1}) {
            for (bool activate : {true, false}) {
                std::vector<StationCommand> out =
                    decodeAll(decoder, accessoryRequestFrame(accessory, position, activate));
                ASSERT_EQ(out.size(), 1u) << accessory;
                EXPECT_EQ(out[0].kind, StationCommand::Kind::AccessoryRequest);
                EXPECT_EQ(out[0].accessory, accessory);
                EXPECT_EQ(out[0].position, position);
                EXPECT_EQ(out[0].activate, activate);
                EXPECT_TRUE(out[0].checkOk);
            }
        }
    }
}

TEST(StationTrafficDecoder, EverySprogLineAndLenzFrameTheSystemBuildsDecodesBack)
{
    using Kind = StationCommand::Kind;
    StationTrafficDecoder decoder;
    // Expects exactly one command. When there is none, it returns a default StationCommand, so the
    // checks that follow fail instead of reading from an empty vector.
    auto one = [&](const std::vector<uint8_t>& bytes) {
        std::vector<StationCommand> out = decodeAll(decoder, bytes);
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? StationCommand{} : out[0];
    };
    auto line = [&](const std::string& text) { return one(std::vector<uint8_t>(text.begin(), text.end())); };

    for (int accessory = 1; accessory <= kSprogLastAccessory; ++accessory) {
        for (int position : {0, 1}) {
            StationCommand c = line(SprogPacketLine(dccAccessoryPacket(accessory, position)));
            EXPECT_EQ(c.kind, Kind::SprogAccessory);
            EXPECT_EQ(c.accessory, accessory);
            EXPECT_EQ(c.position, position);
            EXPECT_TRUE(c.checkOk);
        }
    }
    // For each address, SPROG lines are checked, while Lenz frames are checked only up to
    // kLenzLastAddress.
    for (int address : {0, 3, 99, 127, 128, 255, 1000, 10239, 16383}) {
        EXPECT_EQ(line(SprogAddressLine(address)).address, address);
        // functions runs through 0, 37, 74 and so on up to 481, which is 14 patterns; bit n gives
        // Fn for F0 to F8. For example, 37 sets F0, F2 and F5.
        for (int functions = 0; functions < 512; functions += 37) {
            FunctionStates f{};
            for (int n = 0; n <= 8; ++n) f[n] = (functions >> n) & 1;
            StationCommand g1 = line(SprogPacketLine(dccFunctionPacket(address, dccFunctionGroupOneByte(f))));
            StationCommand g2 = line(SprogPacketLine(dccFunctionPacket(address, dccFunctionGroupTwoByte(f))));
            EXPECT_EQ(g1.kind, Kind::SprogFunctionGroup1);
            EXPECT_EQ(g2.kind, Kind::SprogFunctionGroup2);
            EXPECT_EQ(g1.address, address);
            EXPECT_EQ(g2.address, address);
            // The group values decoded from SPROG packets must equal those computed directly from
            // the same states. The Lenz frames below must then give the same values as the SPROG
            // ones.
            EXPECT_EQ(g1.groupValue, functionGroup1Value(f[0], f[1], f[2], f[3], f[4]));
            EXPECT_EQ(g2.groupValue, functionGroup2Value(f[5], f[6], f[7], f[8]));
            EXPECT_TRUE(g1.checkOk && g2.checkOk);

            if (address > kLenzLastAddress) continue;
            StationCommand l1 = one(lenzFunctionGroup1Frame(address, f));
            StationCommand l2 = one(lenzFunctionGroup2Frame(address, f));
            EXPECT_EQ(l1.kind, Kind::LenzFunctionGroup1);
            EXPECT_EQ(l1.groupValue, g1.groupValue);
            EXPECT_EQ(l2.kind, Kind::LenzFunctionGroup2);
            EXPECT_EQ(l2.groupValue, g2.groupValue);
        }
        for (int speed : {0, 1, 50, 127}) {
            // SprogSpeedLine is dereferenced, so for these speeds it must hold a line. Direction 2
            // goes in and must come back out; the line carries no address, so it repeats unchanged
            // for each address.
            StationCommand s = line(*SprogSpeedLine(2, speed));
            EXPECT_EQ(s.kind, Kind::SprogSpeed);
            EXPECT_EQ(s.speed, speed);
            EXPECT_EQ(s.direction, 2);
            if (address > kLenzLastAddress) continue;
            for (int direction : {0, 1}) {
                StationCommand l = one(lenzSpeedFrame(address, direction, speed));
                EXPECT_EQ(l.kind, Kind::LenzSpeed);
                EXPECT_EQ(l.address, address);
                EXPECT_EQ(l.direction, direction);
                EXPECT_EQ(l.speed, speed);
            }
        }
    }
}

// Random bytes: every byte comes out exactly once, in order, in some command;
// only the start of one command (at most a whole frame less one byte) waits,
// and a command after the garbage is still found.
TEST(StationTrafficDecoder, GarbageLosesNoByteAndTheNextCommandIsFound)
{
    // The fixed seed makes every round reproducible, so a failure can be rerun exactly.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        StationTrafficDecoder decoder;
        // Between 1 and 300 random bytes.
        std::vector<uint8_t> garbage(1 + random() % 300);
        for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
        std::vector<uint8_t> seen;
        for (const StationCommand& c : decodeAll(decoder, garbage))
            seen.insert(seen.end(), c.bytes.begin(), c.bytes.end());
        ASSERT_LE(seen.size(), garbage.size());
        // What comes out must be a prefix of the garbage, in order, with no byte dropped, doubled
        // or reordered.
        ASSERT_TRUE(std::equal(seen.begin(), seen.end(), garbage.begin()));
        // At most 18 bytes may still be waiting in an unfinished command at the end.
        EXPECT_LT(garbage.size() - seen.size(), 19u);

        // Nineteen bytes that start nothing end any frame under way; then a command.
        std::vector<uint8_t> tail(19, 130);
        // The 19 bytes of 130 also come out as incomplete or lone-byte commands, so only the last
        // command is checked.
        for (uint8_t byte : {5, 1, 112}) tail.push_back(byte);
        std::vector<StationCommand> out = decodeAll(decoder, tail);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(describe(out.back()), "commande vitesse : adresse 5, sens 1, vitesse 12") << round;
    }
}
