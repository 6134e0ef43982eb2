/*
 * Exercises the comma-separated text records used for data files. TextRecordReader treats fields
 * as one stream across commas and line ends. It reads 16- and 32-bit integers, rounding halves to
 * even, and plain or quoted strings, and it refuses a bad field with the file, line and field in
 * French, showing at most 40 characters of it with unprintable bytes written out. TextRecordWriter
 * builds records the reader reads back. dataFileText turns raw file bytes into UTF-8 text first,
 * and printableText escapes bytes without cutting.
 */
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/TextRecord.h"

using namespace ferovia;

TEST(TextRecordReader, FieldsAreAStreamAcrossLinesAndCommas)
{
    // A record may end in CR LF or in a bare LF. atEnd() is checked before each read, so the loop
    // stops after the sixth field.
    TextRecordReader in("1,2,3\r\n4\r\n5,6\n", "x.txt");
    std::vector<int> got;
    while (!in.atEnd()) got.push_back(in.readInt16());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(TextRecordReader, QuotedStringKeepsItsCommaAndLosesItsQuotes)
{
    TextRecordReader in("\"gare, voie 2\",\"b\"\r\nplain\r\n", "x.txt");
    EXPECT_EQ(in.readString(), "gare, voie 2");
    EXPECT_EQ(in.readString(), "b");
    EXPECT_EQ(in.readString(), "plain");
    EXPECT_TRUE(in.atEnd());
}

TEST(TextRecordReader, EmptyNumericFieldReadsZero)
{
    // The text holds four fields: an empty one between two commas and another after the trailing
    // comma, each read as 0. The line end after that comma adds no fifth field.
    TextRecordReader in("3,,7,\r\n", "x.txt");
    EXPECT_EQ(in.readInt16(), 3);
    EXPECT_EQ(in.readInt16(), 0);
    EXPECT_EQ(in.readInt16(), 7);
    EXPECT_EQ(in.readInt16(), 0);  // after the trailing comma
    EXPECT_TRUE(in.atEnd());
}

TEST(TextRecordReader, BlankLinesHoldNoField)
{
    // Lines that are empty or hold only spaces give no field. An empty text is at its end before
    // any read.
    TextRecordReader in("\r\n1\r\n\r\n  \r\n2\r\n\r\n\r\n", "x.txt");
    EXPECT_EQ(in.readInt16(), 1);
    EXPECT_EQ(in.readInt16(), 2);
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(TextRecordReader("", "e.txt").atEnd());
}

TEST(TextRecordReader, IntegersRoundHalfToEven)
{
    // An exact half goes to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2), and
    // other fractions go to the nearest integer (2.6 gives 3). A sign, surrounding spaces and
    // leading zeros are accepted.
    const std::pair<const char*, int> cases[] = {
        {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"-3.5", -4}, {"0.5", 0},   {"1.5", 2},
        {"2.4", 2}, {"2.6", 3}, {"-7", -7},   {"+8", 8},    {" 12 ", 12}, {"007", 7},
    };
    for (auto [text, expected] : cases) {
        TextRecordReader in(text, "x.txt");
        EXPECT_EQ(in.readInt16(), expected) << text;
    }
}

TEST(TextRecordReader, BadNumbersNameTheFileLineAndField)
{
    const char* bad[] = {"abc", "1e3", "--1", "1.2.3", "32768", "-32769", "\"x\""};
    for (const char* text : bad) {
        TextRecordReader in(std::string("0\r\n") + text, "temp/route.txt");
        in.readInt16();
        try {
            in.readInt16();
            ADD_FAILURE() << text << " was accepted";
        } catch (const UserError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("temp/route.txt"), std::string::npos) << message;
            EXPECT_NE(message.find("ligne 2"), std::string::npos) << message;
            EXPECT_NE(message.find("champ 2"), std::string::npos) << message;
        }
    }
    // 32767.5 is an exact half, so it rounds to the even 32768, one past the int16 range, and the
    // read is refused even though the text is below 32768.
    TextRecordReader edge("32767,-32768,32767.5", "x.txt");
    EXPECT_EQ(edge.readInt16(), 32767);
    EXPECT_EQ(edge.readInt16(), -32768);
    EXPECT_THROW(edge.readInt16(), UserError);  // rounds to 32768
}

TEST(TextRecordReader, AFieldInAMessageIsCutAndItsUnprintableBytesWrittenOut)
{
    struct Case {
        const char* what;
        std::string field;
        std::string shown;
    };
    // Valid UTF-8 such as é is kept as it is, while control bytes, DEL, stray or overlong UTF-8
    // bytes and C1 controls are written as uppercase \xHH. The cut counts characters, not bytes:
    // 38 z plus two é makes 40 and shows whole, while 39 z plus é reaches 40 and the rest becomes
    // "…".
    const Case cases[] = {
        {"accents stay", "vingt-deux-é", "«\u00A0vingt-deux-é\u00A0»"},
        {"control and binary bytes",
         std::string("a\x01\x00"
                     "b\x7f\xff",
                     6),
         "«\u00A0a\\x01\\x00b\\x7F\\xFF\u00A0»"},
        {"a broken UTF-8 sequence, a lone continuation byte, an overlong slash", "\xc3(\x80\xc0\xaf",
         "«\u00A0\\xC3(\\x80\\xC0\\xAF\u00A0»"},
        {"a C1 control character", "x\xc2\x85y", "«\u00A0x\\xC2\\x85y\u00A0»"},
        {"40 characters are shown whole", std::string(38, 'z') + "éé", "«\u00A0" + std::string(38, 'z') + "éé\u00A0»"},
        {"past 40 characters the field is cut", std::string(39, 'z') + "éé" + std::string(1000, 'q'),
         "«\u00A0" + std::string(39, 'z') + "é…\u00A0»"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextRecordReader in(c.field, "temp/x.txt");
        try {
            in.readInt16();
            ADD_FAILURE() << "read as a number";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()), "Fichier «\u00A0temp/x.txt\u00A0», ligne 1, champ 1\u00A0: " + c.shown +
                                                 " n'est pas un nombre entier.");
        }
    }
    // A hundred nines are a well-formed integer, so the range message is given instead, and its
    // number is cut to 40 digits and shown without guillemets.
    TextRecordReader big(std::string(100, '9'), "x.txt");
    try {
        big.readInt16();
        ADD_FAILURE() << "read as a number";
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Fichier «\u00A0x.txt\u00A0», ligne 1, champ 1\u00A0: " +
                                             std::string(40, '9') + "… doit être compris entre -32768 et 32767.");
    }
}

TEST(TextRecordReader, Int32ReadsTimesOfDay)
{
    // readInt32 takes values past the int16 range, such as 86399, and rounds the same way, so
    // 45000.5 gives 45000.
    TextRecordReader in("86399,45000.5", "temp.txt");
    EXPECT_EQ(in.readInt32(), 86399);
    EXPECT_EQ(in.readInt32(), 45000);
}

TEST(TextRecordReader, ReadingPastTheEndThrows)
{
    // The only field has already been read, so asking for another is an error rather than an empty
    // value.
    TextRecordReader in("1", "x.txt");
    in.readInt16();
    EXPECT_THROW(in.readString(), UserError);
}

TEST(TextRecordWriter, WritesPlainDecimalQuotedStringsAndCrLf)
{
    TextRecordWriter w;
    // integer() writes plain decimal, empty() writes an empty field, string() quotes its text so
    // the comma stays inside the field, and endRecord() ends the record with CR LF.
    w.integer(3).integer(-12).empty().string("a,b").endRecord().integer(5).endRecord();
    EXPECT_EQ(w.text(), "3,-12,,\"a,b\"\r\n5\r\n");

    // Reading back confirms the round trip, with the empty field returning as 0.
    TextRecordReader back(w.text(), "w.txt");
    EXPECT_EQ(back.readInt16(), 3);
    EXPECT_EQ(back.readInt16(), -12);
    EXPECT_EQ(back.readInt16(), 0);
    EXPECT_EQ(back.readString(), "a,b");
    EXPECT_EQ(back.readInt16(), 5);
    EXPECT_TRUE(back.atEnd());
}

// Files from Windows: Notepad's UTF-8 with a byte-order mark, the ANSI code
// page of a French Windows; UTF-16 is refused with the reason.
TEST(DataFileText, ReadsWhatWindowsWritesAsUtf8)
{
    // Byte-order marks are dropped, even twice over, and a mark alone leaves empty text. Bytes
    // that are not valid UTF-8 make the file read as Windows-1252, and a byte that code page
    // leaves unassigned still becomes a character.
    const std::pair<std::string, std::string> read[] = {
        {"\"dépôt\"\r\n", "\"dépôt\"\r\n"},
        {"\xEF\xBB\xBF\"dépôt\"\r\n", "\"dépôt\"\r\n"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "1\r\n",
         "1\r\n"},
        {"\"d\xE9p\xF4t\"\r\n", "\"dépôt\"\r\n"},
        {"\"\x80 \x9C\xE6 \xFF \x81\"", "\"€ œæ ÿ \xC2\x81\""},
        // One byte that is not UTF-8 makes the whole file Windows-1252.
        {"\xC3\xA9\xE9", "Ã©é"},
    };
    for (const auto& [bytes, text] : read) EXPECT_EQ(dataFileText(bytes, "liste.txt"), text) << bytes;

    // UTF-16 is known by its mark, in either byte order, and both orders get the same refusal. NUL
    // bytes with no mark get a separate message that names the null bytes.
    const std::string utf16le("\xFF\xFE\"\0d\0\xE9\0p\0\xF4\0t\0\"\0", 16);
    const std::string utf16be("\xFE\xFF\0\"\0d", 6);
    const std::string nulsWithoutMark("\"\0d\0\"\0", 6);
    for (const std::string& bytes : {utf16le, utf16be}) {
        try {
            dataFileText(bytes, "trajet03.txt");
            ADD_FAILURE() << "read";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Le fichier «\u00A0trajet03.txt\u00A0» est écrit en UTF-16\u00A0: FEROVIA lit les fichiers en "
                      "UTF-8 ou en Windows-1252 (ANSI)\u00A0; enregistrez-le dans l'un de ces codages.");
        }
    }
    try {
        dataFileText(nulsWithoutMark, "liste.txt");
        ADD_FAILURE() << "read";
    } catch (const UserError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "Le fichier «\u00A0liste.txt\u00A0» contient des octets nuls, comme un fichier écrit en UTF-16\u00A0: "
            "FEROVIA lit les fichiers en UTF-8 ou en Windows-1252 (ANSI)\u00A0; enregistrez-le dans l'un de "
            "ces codages.");
    }
}

TEST(PrintableText, WritesOutEveryUnprintableByteAndCutsNothing)
{
    // Escape, CR, LF and DEL are written out as \xHH while é is kept. Unlike a field quoted in an
    // error message, a long text is never cut: all 60 letters remain.
    EXPECT_EQ(printableText("gare\x1B[2J\r\n\x7F é"), "gare\\x1B[2J\\x0D\\x0A\\x7F é");
    const std::string longName = std::string(60, 'a') + "\x07";
    EXPECT_EQ(printableText(longName), std::string(60, 'a') + "\\x07");
}
