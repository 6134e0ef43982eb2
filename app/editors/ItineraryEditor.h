#pragma once
// "Éditeur d'itinéraires": for one itinerary of 1 to 10, its name in the
// catalog (entry k of liste.txt) and its one to four routes chosen among those
// of temp/ (route k drives train slot k), saved through the itinerary files'
// one writer. Controls by objectName: "ItineraryNumber", "ItineraryName",
// "Route1" … "Route4", "SaveItinerary", "ItineraryStatus".
#include <QWidget>
#include <array>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ferovia {

class ItineraryEditor : public QWidget {
public:
    explicit ItineraryEditor(QWidget* parent = nullptr);

    // Shows itinerary number as its files hold it. A file that cannot be read
    // is told and shows no route.
    void showItinerary(int number);
    // Writes the itinerary shown, and its catalog entry when the name differs
    // from the catalog's. Throws UserError, with nothing written, when the
    // routes leave a train out between two others or the writer refuses.
    void save();

protected:
    // The routes of temp/ and the catalog are read again at each showing.
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void fillRouteChoices(const std::vector<std::string>& chosen);

    QSpinBox* number_;
    QLineEdit* name_;
    std::array<QComboBox*, 4> routes_{};
    QLabel* status_;
    std::vector<std::string> catalog_;  // as read when the itinerary was shown
};

}  // namespace ferovia
