#include "base/qt/QtSerialStationPort.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/ComPorts.h"
#include "base/Errors.h"
#include "base/FrenchText.h"

namespace ferovia {

QtSerialStationPort::QtSerialStationPort(int comNumber) : name_(describeComPort(comNumber)) {}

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
    station->device_ = std::filesystem::canonical(device, ec);
    if (ec) station->device_ = device;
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
            throw PortHeldError("Le port " + name +
                                " est déjà ouvert par un autre programme (ou par une autre "
                                "opération en cours).");
        }
        throw UserError("Impossible d'ouvrir le port " + name + " : " + port.errorString().toStdString() + ".");
    }
    // Both ends of a real link use these settings; a pseudo-terminal ignores them.

    // Qt reports a hang-up as a read error at every pass of the event loop:
    // the first one closes the device.
    QtSerialStationPort* self = station.get();
    QObject::connect(&port, &QSerialPort::errorOccurred, &port, [self](QSerialPort::SerialPortError error) {
        // A read that found nothing ends in TimeoutError: no sign of anything.
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
        if (!self->lost_.empty() || !self->lookAtLine()) return;
        if (!self->tell_) return;
        // Told from the event loop, after the call under way (if any) has ended.
        QMetaObject::invokeMethod(
            &self->port_,
            [self] {
                if (auto tell = std::exchange(self->tell_, nullptr)) tell(self->lost_);
            },
            Qt::QueuedConnection);
    });
    return station;
}

std::optional<std::string> QtSerialStationPort::deathCause(int errorNumber)
{
    if (!port_.isOpen()) return std::string("le port a été fermé");
    pollfd line{static_cast<int>(port_.handle()), POLLIN, 0};
    if (::poll(&line, 1, 0) > 0) {
        if (line.revents & POLLHUP) return std::string(kLineHungUp);
        if (line.revents & POLLNVAL) return std::string("le port a été fermé");
        if (line.revents & POLLERR) return std::string("le pilote du port signale une erreur");
    }
    std::error_code ec;
    if (!std::filesystem::exists(device_, ec) && !ec) {
        return "l'appareil " + guillemets(device_.string()) + " n'existe plus";
    }
    switch (errorNumber) {
        case EIO:
            return std::string("erreur d'entrée-sortie (EIO)");
        case ENXIO:
            return std::string("appareil absent (ENXIO)");
        case ENODEV:
            return std::string("appareil retiré (ENODEV)");
        default:
            break;
    }
    if (port_.error() == QSerialPort::ResourceError || port_.error() == QSerialPort::DeviceNotFoundError) {
        return "le système a perdu l'appareil (" + port_.errorString().toStdString() + ")";
    }
    return std::nullopt;
}

bool QtSerialStationPort::lookAtLine(int errorNumber)
{
    if (!lost_.empty()) return true;
    std::optional<std::string> cause = deathCause(errorNumber);
    if (!cause) return false;
    lost_ = lineLostMessage(name_, *cause);
    // No more notifications from a dead device: nothing wakes for it.
    if (port_.isOpen()) port_.close();
    return true;
}

void QtSerialStationPort::throwLost()
{
    throw UserError(lost_);
}

void QtSerialStationPort::write(std::span<const uint8_t> bytes)
{
    if (lookAtLine()) throwLost();
    qint64 n = port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Hand the bytes to the device now, so each byte of a command leaves at its time.
    const bool flushed = n == static_cast<qint64>(bytes.size()) && port_.flush();
    const int errorNumber = !flushed && port_.error() != QSerialPort::NoError ? errno : 0;
    if (lookAtLine(errorNumber)) throwLost();
    if (n != static_cast<qint64>(bytes.size())) {
        throw UserError("Écriture impossible sur le port " + name_ + " : " + port_.errorString().toStdString() + ".");
    }
}

std::vector<uint8_t> QtSerialStationPort::readAll()
{
    if (!lost_.empty()) throwLost();
    // Take what the device holds now, without waiting for more.
    port_.waitForReadyRead(0);
    QByteArray data;
    if (port_.isOpen()) data = port_.readAll();
    // Bytes that came before the line died are given first; the next read throws.
    if (data.isEmpty() && lookAtLine()) throwLost();
    return std::vector<uint8_t>(data.begin(), data.end());
}

void QtSerialStationPort::checkLine()
{
    if (lookAtLine()) throwLost();
}

void QtSerialStationPort::whenLineLost(std::function<void(const std::string& message)> tell)
{
    tell_ = std::move(tell);
}

bool QtSerialStationPort::outputPending()
{
    if (!port_.isOpen()) return false;
    if (port_.bytesToWrite() > 0) return true;
    int queued = 0;
    if (::ioctl(static_cast<int>(port_.handle()), TIOCOUTQ, &queued) == 0) return queued > 0;
    return false;
}

}  // namespace ferovia
