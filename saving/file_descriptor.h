#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>

// A target that takes no byte for this long ends the save: a FIFO whose reader does not read,
// a terminal whose output is stopped.
inline constexpr std::chrono::seconds save_progress_limit{2};

// The longest a write into a target that may block waits before it looks at its watch again.
inline constexpr std::chrono::milliseconds watch_slice{50};

// What the caller of a write that may block follows and asks of it, from another thread.
struct WriteWatch {
    const std::atomic<bool>* cancelled = nullptr; // true: stop at the next slice
    std::atomic<qsizetype>* written = nullptr;    // the bytes written so far
};

// How a write that may block ended, and after how many bytes.
struct BoundedWrite {
    enum class End {
        Written,   // every byte
        Cancelled, // the watch asked it to stop
        NotTaken,  // the target took no byte for save_progress_limit
        Failed,    // the system refused it, for `error`
    };
    End end = End::Written;
    qsizetype written = 0;
    int error = 0; // the errno, when Failed
};

// Writes `bytes` to `fd`, which may be non-blocking: while the target takes nothing, it waits
// for it in slices of watch_slice, ends when it has taken no byte for save_progress_limit, and
// when `watch` asks it to stop.
BoundedWrite write_bounded(int fd, const QByteArray& bytes, const WriteWatch& watch);

// Why a write of `size` bytes that did not end Written ended, in the operator's words.
QString bounded_write_reason(const BoundedWrite& write, qsizetype size);

// The calls on a file's descriptor that the reading log makes, on POSIX and Windows alike.
// Opens `path` for appending, creating it; -1 and errno on failure. A FIFO or device is opened
// without waiting for a reader or a carrier, and written without waiting either (`regular` is
// false then; Windows knows only regular files): the window that logs must never stop. A
// regular file is opened for reading too (`readable`), where it may be read, to see how it
// begins and ends.
int open_for_append(const QString& path, bool& regular, bool& readable);
// Up to `size` bytes from `offset`; fewer at the end, none on failure.
QByteArray read_at(int fd, long long offset, qsizetype size);
// -1 on failure.
long long file_size(int fd);
// Cuts the file back to `size` bytes; if even this fails, what is past it stays.
void cut_back(int fd, long long size);
void close_file(int fd);
