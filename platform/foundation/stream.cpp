/*
 * Implements the stream interfaces with four private classes behind the factory functions at the
 * end: reading from a byte array or a file, and writing to memory or a file. Each class keeps its
 * own StreamStatus, which goes from NotOpen to Open (or to AtEnd for an empty source) on open. It
 * becomes AtEnd when reading drains the source, Closed on close, and Error when a file or memory
 * operation fails, which file streams keep through close. Reads return 0 and writes return -1
 * unless the stream is Open, so open must come first. The memory sink hands its bytes to
 * ReceivedBody, which decides how the buffer grows and turns a failed allocation into a failed
 * write.
 */
#include "platform/foundation/stream.h"

#include "platform/foundation/received_body.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace ns {

namespace {

Error fileStreamError(const QFile& file) {
    // The code depends only on whether the file exists: a missing file gives ENOENT and any other
    // failure gives EACCES, while the description carries QFile's own message.
    const int code = file.exists() ? EACCES : ENOENT;
    return Error(Error::kPOSIXErrorDomain, code,
                 {{Error::kLocalizedDescriptionKey, file.errorString()}});
}

class DataInputStream final : public InputStream {
public:
    explicit DataInputStream(QByteArray data) : data_(std::move(data)) {}

    void open() override {
        // Only the first open has an effect. An empty array goes straight to AtEnd, so no bytes
        // are ever reported available.
        if (status_ == StreamStatus::NotOpen)
            status_ = data_.isEmpty() ? StreamStatus::AtEnd : StreamStatus::Open;
    }
    void close() override { status_ = StreamStatus::Closed; }

    qint64 read(char* buffer, qint64 maxLength) override {
        if (status_ != StreamStatus::Open || maxLength <= 0) return 0;
        // Example: 10 bytes read with maxLength 4 give 4, 4 and 2. The last read sets AtEnd, and
        // later reads return 0.
        const qint64 count = std::min<qint64>(maxLength, data_.size() - offset_);
        std::memcpy(buffer, data_.constData() + offset_, static_cast<size_t>(count));
        offset_ += count;
        if (offset_ == data_.size()) status_ = StreamStatus::AtEnd;
        return count;
    }

    [[nodiscard]] bool hasBytesAvailable() const override { return status_ == StreamStatus::Open; }
    [[nodiscard]] StreamStatus streamStatus() const override { return status_; }
    // The copy starts at offset zero in NotOpen and shares no read position with this stream.
    [[nodiscard]] std::shared_ptr<InputStream> copy() const override {
        return std::make_shared<DataInputStream>(data_);
    }

private:
    QByteArray data_;
    qint64 offset_ = 0;
    StreamStatus status_ = StreamStatus::NotOpen;
};

class FileInputStream final : public InputStream {
public:
    // file_ is built from path_, which works only because path_ is declared before file_;
    // reordering the fields would hand QFile an empty string.
    explicit FileInputStream(QString path) : path_(std::move(path)), file_(path_) {}

    void open() override {
        if (status_ != StreamStatus::NotOpen) return;
        // A failed open leaves the stream in Error for good, since open returns early from every
        // state but NotOpen.
        if (!file_.open(QIODevice::ReadOnly)) {
            error_ = fileStreamError(file_);
            status_ = StreamStatus::Error;
            return;
        }
        // An empty file is AtEnd at once.
        status_ = file_.atEnd() ? StreamStatus::AtEnd : StreamStatus::Open;
    }
    void close() override {
        file_.close();
        // Error outlives close, so streamError still explains the failure afterwards.
        if (status_ != StreamStatus::Error) status_ = StreamStatus::Closed;
    }

    qint64 read(char* buffer, qint64 maxLength) override {
        // Error answers -1 on every call, while the other non-open states answer 0, keeping end
        // and failure apart as the interface asks.
        if (status_ == StreamStatus::Error) return -1;
        if (status_ != StreamStatus::Open || maxLength <= 0) return 0;
        const qint64 count = file_.read(buffer, maxLength);
        if (count < 0) {
            error_ = fileStreamError(file_);
            status_ = StreamStatus::Error;
            return -1;
        }
        if (file_.atEnd()) status_ = StreamStatus::AtEnd;
        return count;
    }

    [[nodiscard]] bool hasBytesAvailable() const override { return status_ == StreamStatus::Open; }
    [[nodiscard]] StreamStatus streamStatus() const override { return status_; }
    [[nodiscard]] std::optional<Error> streamError() const override { return error_; }
    [[nodiscard]] std::shared_ptr<InputStream> copy() const override {
        // Reopens by path, so the copy reads the file as it is when opened, from its start.
        return std::make_shared<FileInputStream>(path_);
    }

private:
    QString path_;
    QFile file_;
    StreamStatus status_ = StreamStatus::NotOpen;
    std::optional<Error> error_;
};

class MemoryOutputStream final : public OutputStream {
public:
    void open() override {
        if (status_ == StreamStatus::NotOpen) status_ = StreamStatus::Open;
    }
    void close() override { status_ = StreamStatus::Closed; }

    qint64 write(const char* buffer, qint64 length) override {
        if (status_ != StreamStatus::Open) return -1;
        // ReceivedBody keeps all of the bytes or none. A failed append puts the stream in Error,
        // so every later write returns -1 as well.
        if (!data_.append(QByteArrayView(buffer, length))) {
            error_ = ReceivedBody::noMemoryError();
            status_ = StreamStatus::Error;
            return -1;
        }
        return length;
    }
    // Status is not checked, so the hint may be given before open.
    void expectBytes(qint64 bytes) override { data_.expect(bytes); }

    [[nodiscard]] bool hasSpaceAvailable() const override { return status_ == StreamStatus::Open; }
    [[nodiscard]] StreamStatus streamStatus() const override { return status_; }
    [[nodiscard]] std::optional<Error> streamError() const override { return error_; }
    [[nodiscard]] std::optional<QByteArray> dataWrittenToMemory() const override {
        // The bytes stay readable after close or an error.
        return data_.bytes();
    }

private:
    ReceivedBody data_;
    StreamStatus status_ = StreamStatus::NotOpen;
    std::optional<Error> error_;
};

class FileOutputStream final : public OutputStream {
public:
    FileOutputStream(const QString& path, bool append) : file_(path), append_(append) {}

    void open() override {
        if (status_ != StreamStatus::NotOpen) return;
        const auto mode =
            QIODevice::WriteOnly | (append_ ? QIODevice::Append : QIODevice::Truncate);
        if (!file_.open(mode)) {
            error_ = fileStreamError(file_);
            status_ = StreamStatus::Error;
            return;
        }
        status_ = StreamStatus::Open;
    }
    void close() override {
        // The position is saved before closing so that fileCurrentOffset can still report it
        // afterwards.
        if (file_.isOpen()) closedOffset_ = static_cast<quint64>(file_.pos());
        file_.close();
        if (status_ != StreamStatus::Error) status_ = StreamStatus::Closed;
    }

    qint64 write(const char* buffer, qint64 length) override {
        if (status_ != StreamStatus::Open) return -1;
        const qint64 written = file_.write(buffer, length);
        // A short count is returned as it is; only a negative one sets Error.
        if (written < 0) {
            error_ = fileStreamError(file_);
            status_ = StreamStatus::Error;
        }
        return written;
    }

    [[nodiscard]] bool hasSpaceAvailable() const override { return status_ == StreamStatus::Open; }
    [[nodiscard]] StreamStatus streamStatus() const override { return status_; }
    [[nodiscard]] std::optional<Error> streamError() const override { return error_; }
    [[nodiscard]] std::optional<quint64> fileCurrentOffset() const override {
        if (file_.isOpen()) return static_cast<quint64>(file_.pos());
        // Empty before open, and until a close has saved a position.
        return closedOffset_;
    }

private:
    QFile file_;
    bool append_;
    std::optional<quint64> closedOffset_;
    StreamStatus status_ = StreamStatus::NotOpen;
    std::optional<Error> error_;
};

}  // namespace

InputStream::~InputStream() = default;

std::shared_ptr<InputStream> InputStream::withData(QByteArray data) {
    return std::make_shared<DataInputStream>(std::move(data));
}

std::shared_ptr<InputStream> InputStream::withFileAtPath(const QString& path) {
    return std::make_shared<FileInputStream>(path);
}

OutputStream::~OutputStream() = default;

std::shared_ptr<OutputStream> OutputStream::toMemory() {
    return std::make_shared<MemoryOutputStream>();
}

std::shared_ptr<OutputStream> OutputStream::toFileAtPath(const QString& path, bool append) {
    return std::make_shared<FileOutputStream>(path, append);
}

}  // namespace ns
