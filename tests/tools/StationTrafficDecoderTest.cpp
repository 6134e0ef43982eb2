#include <gtest/gtest.h>

#include <random>

#include "link/ArduinoStation.h"
#include "link/XpressNet.h"
#include "tools/StationTrafficDecoder.h"

using namespace ferovia;

namespace {

std::vector<StationCommand> decodeAll(StationTrafficDecoder& decoder, const std::vector<uint8_t>& bytes)
{
    std::vector<StationCommand> out;
    for (uint8_t byte : bytes) {
        for (StationCommand& c : decoder.feed(byte)) out.push_back(std::move(c));
    }
    return out;
}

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
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> lines;
    };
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
         {0xFF, 0xFE, 0xE4, 0x12, 0x00, 0x03, 0x94, 0x61},
         {"trame XpressNet : en-tête 0xE4, données 0x12 0x00 0x03 0x94, contrôle OK"}},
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
    for (const Case& c : cases) EXPECT_EQ(describeAll(c.bytes), c.lines) << c.what;
}

TEST(StationTrafficDecoder, CommandsCarryTheirValuesAndBytes)
{
    StationTrafficDecoder decoder;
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

// Random bytes: every byte comes out exactly once, in order, in some command;
// only the start of one command (at most a whole frame less one byte) waits,
// and a command after the garbage is still found.
TEST(StationTrafficDecoder, GarbageLosesNoByteAndTheNextCommandIsFound)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        StationTrafficDecoder decoder;
        std::vector<uint8_t> garbage(1 + random() % 300);
        for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
        std::vector<uint8_t> seen;
        for (const StationCommand& c : decodeAll(decoder, garbage))
            seen.insert(seen.end(), c.bytes.begin(), c.bytes.end());
        ASSERT_LE(seen.size(), garbage.size());
        ASSERT_TRUE(std::equal(seen.begin(), seen.end(), garbage.begin()));
        EXPECT_LT(garbage.size() - seen.size(), 19u);

        // Nineteen bytes that start nothing end any frame under way; then a command.
        std::vector<uint8_t> tail(19, 130);
        for (uint8_t byte : {5, 1, 112}) tail.push_back(byte);
        std::vector<StationCommand> out = decodeAll(decoder, tail);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(describe(out.back()), "commande vitesse : adresse 5, sens 1, vitesse 12") << round;
    }
}
