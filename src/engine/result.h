#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why writing a file or a folder failed, where the system's own code tells it.
enum class WriteError { Other, ReadOnlyVolume, NoPermission, NameTooLong, DiskFull };

// Why something failed, in the sentence the user reads (or the system's own words, for
// the details), with the kind of a write failure where the system told it.
struct Failure
{
    QString message;
    WriteError write = WriteError::Other;
};

// What a function of the engine or the batch that can fail returns: its value, or the
// failure the user reads. System calls below it log their own errors as well.
template <typename T>
class Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(Failure failure)
        : m_error(std::move(failure.message))
        , m_write(failure.write)
    {
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }
    // Empty where there is a value.
    const QString &error() const { return m_error; }
    WriteError write_error() const { return m_write; }

private:
    std::optional<T> m_value;
    QString m_error;
    WriteError m_write = WriteError::Other;
};

// Success without a value, or the failure.
template <>
class Result<void>
{
public:
    Result() = default;
    Result(Failure failure)
        : m_ok(false)
        , m_error(std::move(failure.message))
        , m_write(failure.write)
    {
    }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }
    WriteError write_error() const { return m_write; }

private:
    bool m_ok = true;
    QString m_error;
    WriteError m_write = WriteError::Other;
};
