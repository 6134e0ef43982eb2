#pragma once
// "A_propos": the product's name and version, and where it comes from.
#include <QWidget>

namespace ferovia {

class Form6 : public QWidget {
public:
    explicit Form6(QWidget* parent = nullptr);
};

}  // namespace ferovia
