# Precompiled headers: the standard, GoogleTest and Qt headers that most
# sources include, parsed once per kind of target instead of once per source
# (they were half of the build's time). A header that a consumer cannot use
# (flags that differ) is only slower: the compiler says so (-Winvalid-pch)
# and reads the headers as text.
set(FEROVIA_PCH_STANDARD <algorithm> <chrono> <filesystem> <fstream> <functional> <map> <memory> <optional>
    <sstream> <string> <vector>)
set(FEROVIA_PCH_QT <QApplication> <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton> <QSpinBox>
    <QTimer> <QVBoxLayout> <QWidget>)
set(FEROVIA_PCH_TESTS <gmock/gmock.h> <gtest/gtest.h>)
