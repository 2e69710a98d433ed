// The library exception: every failure inside the libraries is raised as an
// orvaException and converted to a returned status by the exported call.
#pragma once

#include <cstdint>
#include <exception>

#include "orvanta/orva_base.h"

class orvaException : public std::exception {
public:
    orvaException(uint32_t status, const char* file, uint32_t line) noexcept
        : status_(status), file_(file), line_(line), cudaError_(0), cudaFunction_(nullptr) {}
    orvaException(uint32_t status, const char* file, uint32_t line, uint32_t cudaError,
                  const char* cudaFunction) noexcept
        : status_(status), file_(file), line_(line), cudaError_(cudaError), cudaFunction_(cudaFunction) {}
    orvaException(const orvaException&) noexcept = default;
    orvaException& operator=(const orvaException&) noexcept = default;
    ~orvaException() override = default;

    const char* what() const noexcept override { return "ORVASDK exception"; }

    uint32_t status() const noexcept { return status_; }
    const char* file() const noexcept { return file_; }
    uint32_t line() const noexcept { return line_; }
    uint32_t cudaError() const noexcept { return cudaError_; }
    const char* cudaFunction() const noexcept { return cudaFunction_; }

private:
    uint32_t status_;
    const char* file_;  // bare source-file name, static text
    uint32_t line_;
    uint32_t cudaError_;
    const char* cudaFunction_;
};

// Unnamed status values.
constexpr uint32_t ORVA_STATUS_UNEXPECTED = 23;     // non-library exception
constexpr uint32_t ORVA_STATUS_OLD_DRIVER = 24;     // orvaInit: driver older than runtime

// Raise sites carry their fixed source-file name and line as literals:
//   throw orvaException(ORVA_INVALID_SIZE, "attachablecomponent", 22);
[[noreturn]] inline void orvaRaise(uint32_t status, const char* file, uint32_t line) {
    throw orvaException(status, file, line);
}
