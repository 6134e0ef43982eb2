#pragma once
// Brings what was written to a file down to the disk. A flush may take
// milliseconds on a slow disk: a polling loop asks for one and goes on, and
// waits for one only at its end.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace ferovia {

// fd is the C runtime's descriptor of the file (the system's on Linux).
class FileSync {
public:
    virtual ~FileSync() = default;
    // Asks for what was written to fd so far to reach the disk and returns
    // without waiting for it. 0, or the errno of an earlier flush that failed.
    virtual int syncSoon(int fd) = 0;
    // Brings what was written to fd so far down to the disk and returns once
    // it is there. 0, or the errno of this flush or an earlier one that failed.
    virtual int syncNow(int fd) = 0;
};

// flushToDisk (base/AppendedFile.h), the flushes asked with syncSoon made on a
// thread of its own. The file must stay open until syncNow has returned or the
// object is gone.
class BackgroundFileSync : public FileSync {
public:
    BackgroundFileSync();
    // Waits for a flush under way.
    ~BackgroundFileSync() override;
    BackgroundFileSync(const BackgroundFileSync&) = delete;
    BackgroundFileSync& operator=(const BackgroundFileSync&) = delete;

    int syncSoon(int fd) override;
    int syncNow(int fd) override;

private:
    void run();
    // The first error seen, then cleared.
    int takeErrorLocked();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<int> requested_;  // the file to flush next
    bool busy_ = false;
    bool stopping_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace ferovia
