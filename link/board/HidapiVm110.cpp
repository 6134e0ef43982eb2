// The VM110 on USB through hidapi (the hidraw backend on Linux).
#include <hidapi.h>

#include <string>

#include "base/Errors.h"
#include "base/StateFolder.h"
#include "link/board/Vm110Board.h"

namespace ferovia {

namespace {

// hidapi's wide-character texts, as UTF-8.
std::string utf8(const wchar_t* text)
{
    // Encodes each wide character as UTF-8 by hand; a null pointer gives an empty string.
    std::string out;
    for (; text && *text; ++text) {
        auto c = static_cast<char32_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Characters below 0x800 take two bytes: é (U+00E9) becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string lastError(hid_device* device)
{
    std::string text = utf8(hid_error(device));
    // An empty or absent hidapi message is replaced, so the error text always gives a reason.
    return text.empty() ? "raison inconnue" : text;
}

class HidapiDevice : public HidReportDevice {
public:
    // Keeps the opened handle, which the destructor closes.
    HidapiDevice(hid_device* device, int cardAddress) : device_(device), cardAddress_(cardAddress) {}
    ~HidapiDevice() override { hid_close(device_); }

    void writeReport(const Vm110Report& report) override
    {
        // The board numbers no reports: hidapi takes a leading report id 0.
        unsigned char data[1 + sizeof report] = {0};
        // The report is copied after byte 0, which stays 0 as the report id.
        std::copy(report.begin(), report.end(), data + 1);
        // Any negative result from hid_write is reported as the board no longer answering.
        if (hid_write(device_, data, sizeof data) < 0) {
            throw UserError("La carte VM110 ne répond plus (débranchée ?) : " + lastError(device_) +
                            ". La sortie n'a pas été changée.");
        }
    }

    int cardAddress() const override { return cardAddress_; }

private:
    hid_device* device_;
    int cardAddress_;
};

}  // namespace

std::unique_ptr<HidReportDevice> openFirstVm110()
{
    // hid_init has to succeed before the enumeration; lastError(nullptr) asks hidapi for its error
    // that belongs to no device.
    if (hid_init() != 0) {
        throw UserError("Impossible d'accéder aux périphériques USB pour la carte VM110 : " + lastError(nullptr) + ".");
    }
    std::string path;
    unsigned short product = 0;
    // Lists every product of the vendor; the loop then keeps only product ids within the board's
    // range.
    hid_device_info* list = hid_enumerate(kVm110VendorId, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        if (d->product_id < kVm110FirstProductId || d->product_id > kVm110LastProductId) continue;
        // When several boards are plugged in, the lowest product id wins; among equal ids the
        // first one found is kept, because only a strictly lower id replaces it.
        if (path.empty() || d->product_id < product) {
            path = d->path;
            product = d->product_id;
        }
    }
    // The path is copied into a string before the list is freed, because d->path points into the
    // list.
    hid_free_enumeration(list);
    if (path.empty()) {
        throw UserError(
            "Aucune carte VM110 n'est branchée (aucun périphérique USB 10CF:5500 à 10CF:5503) : "
            "branchez la carte, ou choisissez une autre rétrosignalisation dans le menu « Système ».");
    }
    hid_device* device = hid_open_path(path.c_str());
    if (!device) {
        throw UserError("La carte VM110 est branchée (" + path +
                        ") mais ne peut pas être ouverte : " + lastError(nullptr) +
                        ". Sous Linux, il faut le droit d'écrire sur ce périphérique (règle udev, voir le README).");
    }
    // The card address is the product id minus the first id of the range, so the lowest id is card
    // 0.
    return std::make_unique<HidapiDevice>(device, product - kVm110FirstProductId);
}

k8055d& boardLibrary()
{
    // The board is constructed once, on the first call, with openFirstVm110 passed as its opener,
    // and every caller gets the same board.
    static Vm110Board board(openFirstVm110, userStateFolder());
    return board;
}

}  // namespace ferovia
