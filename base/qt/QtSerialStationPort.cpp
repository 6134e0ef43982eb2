#include "base/qt/QtSerialStationPort.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "base/ComPorts.h"
#include "base/Errors.h"

namespace ferovia {

QtSerialStationPort::QtSerialStationPort(int comNumber) : comNumber_(comNumber) {}

QtSerialStationPort::~QtSerialStationPort()
{
    if (port_.isOpen()) {
        port_.flush();
        port_.close();
    }
}

std::unique_ptr<QtSerialStationPort> QtSerialStationPort::open(int comNumber)
{
    if (comNumber < 1) {
        throw UserError("Numéro de port COM invalide : " + std::to_string(comNumber) + ".");
    }
    std::filesystem::path device = comPortDevice(comNumber);
    std::string name = describeComPort(comNumber);
    std::error_code ec;
    if (!std::filesystem::exists(device, ec)) {
        throw UserError("Le port " + name + " est introuvable : l'appareil n'est pas branché ou n'existe pas.");
    }

    std::unique_ptr<QtSerialStationPort> station(new QtSerialStationPort(comNumber));
    QSerialPort& port = station->port_;
    port.setPortName(QString::fromStdString(device.string()));
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        if (::access(device.c_str(), R_OK | W_OK) != 0) {
            throw UserError("Accès refusé au port " + name +
                            " : ajoutez votre utilisateur au groupe dialout (sudo usermod -aG dialout $USER), "
                            "puis ouvrez une nouvelle session.");
        }
        if (port.error() == QSerialPort::PermissionError) {
            throw UserError("Le port " + name +
                            " est déjà ouvert par un autre programme (ou par une autre "
                            "opération en cours).");
        }
        throw UserError("Impossible d'ouvrir le port " + name + " : " + port.errorString().toStdString() + ".");
    }
    // Both ends of a real link use these settings; a pseudo-terminal ignores them.
    return station;
}

void QtSerialStationPort::throwIfGone()
{
    if (port_.error() == QSerialPort::ResourceError || !port_.isOpen()) {
        throw UserError("Le port " + describeComPort(comNumber_) +
                        " a disparu (câble débranché ou centrale arrêtée) : " + port_.errorString().toStdString() +
                        ".");
    }
}

void QtSerialStationPort::write(std::span<const uint8_t> bytes)
{
    throwIfGone();
    qint64 n = port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) {
        throw UserError("Écriture impossible sur le port " + describeComPort(comNumber_) + " : " +
                        port_.errorString().toStdString() + ".");
    }
    // Hand the bytes to the device now, so each byte of a command leaves at its time.
    port_.flush();
    throwIfGone();
}

std::vector<uint8_t> QtSerialStationPort::readAll()
{
    throwIfGone();
    // Take what the device holds now, without waiting for more.
    port_.waitForReadyRead(0);
    throwIfGone();
    QByteArray data = port_.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

}  // namespace ferovia

namespace ferovia {

bool QtSerialStationPort::outputPending()
{
    if (port_.bytesToWrite() > 0) return true;
    int queued = 0;
    if (::ioctl(static_cast<int>(port_.handle()), TIOCOUTQ, &queued) == 0) return queued > 0;
    return false;
}

}  // namespace ferovia
