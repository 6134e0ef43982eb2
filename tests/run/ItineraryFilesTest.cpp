/*
 * Checks that saveItinerary writes the itinerary file trajetNN.txt and its entry in the catalog
 * liste.txt with exact bytes, and that readItineraryFile and readItineraryCatalog read back what
 * was written. The first test follows one folder through several saves, with and without a name.
 * The second checks that each refusal reports its message and leaves both files byte for byte as
 * they were.
 */
#include "run/ItineraryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "base/Errors.h"
#include "run/RouteFiles.h"

using namespace ferovia;
using test::messageOf;

namespace {

// Two 16-field records: address 3, direction 1, speed 4 then 0, duration code 5. They are valid,
// so saving an itinerary that names this route passes the route checks.
const std::string kRoute = "3,1,4,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";

}  // namespace

TEST(ItineraryFiles, WritesTheItineraryAndTheCatalogEntryByteForByte)
{
    // The saves and the exists check below use relative paths, so every file is read and written
    // inside this folder.
    test::TempWorkingDir dir;
    dir.write("temp/nord.txt", kRoute);
    // The comma and the space in this name check that it is quoted in the itinerary file and read
    // back whole.
    dir.write("temp/sud, quai 2.txt", kRoute);

    // No catalog yet: the entries before 3 get their default names.
    saveItinerary(3, {"nord", "sud, quai 2"}, "Matin");
    // Number 3 gives the two-digit name trajet03.txt. Each route name is written quoted, with CRLF
    // line ends.
    EXPECT_EQ(dir.read("trajet03.txt"), "\"nord\"\r\n\"sud, quai 2\"\r\n");
    // With no catalog, entries 1 and 2 are filled with default names so that "Matin" lands in
    // place 3.
    EXPECT_EQ(dir.read("liste.txt"), "\"Itinéraire 1\"\r\n\"Itinéraire 2\"\r\n\"Matin\"\r\n");
    EXPECT_EQ(readItineraryFile("trajet03.txt"), (std::vector<std::string>{"nord", "sud, quai 2"}));

    // A hand-made catalog: the other entries keep their names, the quoted
    // comma included; without --name the catalog is not touched.
    dir.write("liste.txt", "Gare\nDépôt,Boucle\n\"Est, Ouest\"\n");
    // The unquoted line "Dépôt,Boucle" is read as two entries, so the catalog holds Gare, Dépôt,
    // Boucle and "Est, Ouest". Entry 2, Dépôt, becomes Navette, and every entry is written back
    // quoted with CRLF.
    saveItinerary(2, {"sud, quai 2"}, "Navette");
    EXPECT_EQ(dir.read("liste.txt"), "\"Gare\"\r\n\"Navette\"\r\n\"Boucle\"\r\n\"Est, Ouest\"\r\n");
    EXPECT_EQ(dir.read("trajet02.txt"), "\"sud, quai 2\"\r\n");
    // Number 10 and four routes are the upper limits, and the same route may appear more than
    // once.
    saveItinerary(10, {"nord", "nord", "nord", "nord"}, std::nullopt);
    EXPECT_EQ(dir.read("trajet10.txt"), "\"nord\"\r\n\"nord\"\r\n\"nord\"\r\n\"nord\"\r\n");
    EXPECT_EQ(dir.read("liste.txt"), "\"Gare\"\r\n\"Navette\"\r\n\"Boucle\"\r\n\"Est, Ouest\"\r\n");
    EXPECT_EQ(readItineraryCatalog(), (std::vector<std::string>{"Gare", "Navette", "Boucle", "Est, Ouest"}));

    // An empty catalog counts as none.
    dir.write("liste.txt", "\r\n");
    // Since "\r\n" reads as no entries, number 1 gives a one-entry catalog with no default names.
    saveItinerary(1, {"nord"}, "Seul");
    EXPECT_EQ(dir.read("liste.txt"), "\"Seul\"\r\n");
}

TEST(ItineraryFiles, EveryRefusalLeavesBothFilesAsTheyWere)
{
    test::TempWorkingDir dir;
    dir.write("temp/nord.txt", kRoute);
    // Duration code 111 is neither a duration, a loop nor a detector code, so this route fails its
    // check.
    dir.write("temp/abime.txt", "3,1,4,0,0,0,0,0,0,0,0,0,111,0,0,0\r\n");
    // These two contents are compared after every case to prove that nothing was written.
    dir.write("trajet02.txt", "\"ancien\"\r\n");
    dir.write("liste.txt", "Gare\r\nPont\r\n");

    struct Case {
        int number;
        std::vector<std::string> routes;
        std::optional<std::string> name;
        std::string message;
    };
    // The cases cover the number outside 1 to 10, zero or five routes, a missing route file, a
    // faulty route, a route name with a path, and an empty name. Two names hold a quote or a line
    // break, which are shown escaped as \x0D\x0A.
    const Case cases[] = {
        {0, {"nord"}, std::nullopt, "Le numéro d'itinéraire 0 est refusé\u00A0: de 1 à 10."},
        {11, {"nord"}, std::nullopt, "Le numéro d'itinéraire 11 est refusé\u00A0: de 1 à 10."},
        {2, {}, std::nullopt, "Un itinéraire nomme de 1 à 4 trajets, un par train\u00A0: aucun n'est donné."},
        {2,
         {"nord", "nord", "nord", "nord", "nord"},
         "X",
         "Un itinéraire nomme de 1 à 4 trajets, un par train\u00A0: 5 sont donnés."},
        {2,
         {"nord", "sud"},
         "X",
         "Le fichier «\u00A0temp/sud.txt\u00A0» est introuvable" + test::inCurrentFolder() + "."},
        {2,
         {"abime"},
         "X",
         "Trajet «\u00A0temp/abime.txt\u00A0», séquence 1, champ «\u00A0durée\u00A0»\u00A0: le code 111 n'est ni une "
         "durée (moins de 100), ni "
         "100 ou 200 (boucle), ni un détecteur (101 à 110)."},
        {2,
         {"../nord"},
         "X",
         "Le nom de trajet «\u00A0../nord\u00A0» est refusé\u00A0: il doit désigner un fichier du dossier temp, sans "
         "chemin."},
        {2,
         {"nord"},
         "",
         "Le nom d'itinéraire est vide\u00A0: donnez le nom que le catalogue «\u00A0liste.txt\u00A0» affichera."},
        {2,
         {"nord"},
         "Le \"grand\" tour",
         "Le nom d'itinéraire «\u00A0Le \"grand\" tour\u00A0» ne peut pas être écrit dans «\u00A0liste.txt\u00A0» "
         "(guillemet ou retour "
         "à la ligne)\u00A0: rien n'a été écrit."},
        {2,
         {"nord"},
         "deux\r\nlignes",
         "Le nom d'itinéraire «\u00A0deux\\x0D\\x0Alignes\u00A0» ne peut pas être écrit dans «\u00A0liste.txt\u00A0» "
         "(guillemet ou "
         "retour à la ligne)\u00A0: rien n'a été écrit."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf([&] { saveItinerary(c.number, c.routes, c.name); }), c.message);
        EXPECT_EQ(dir.read("trajet02.txt"), "\"ancien\"\r\n");
        EXPECT_EQ(dir.read("liste.txt"), "Gare\r\nPont\r\n");
    }

    // An entry of a hand-made catalog that could not be written back as it
    // reads refuses the change rather than alter it.
    dir.write("liste.txt", "Gare\r\nPont \"neuf\"\r\n");
    // The catalog is checked before anything is written: trajet01.txt is not created either.
    EXPECT_EQ(messageOf([] { saveItinerary(1, {"nord"}, "Quai"); }),
              "Le nom d'itinéraire «\u00A0Pont \"neuf\"\u00A0» ne peut pas être écrit dans «\u00A0liste.txt\u00A0» "
              "(guillemet ou retour à "
              "la ligne)\u00A0: rien n'a été écrit.");
    EXPECT_FALSE(std::filesystem::exists("trajet01.txt"));
}
