#pragma once

#include <stdexcept>
#include <string>

// Every failure of a run is an exception carrying the text the user sees.
// Messages are UTF-8.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The three floating-point failures that a trapping FPU would report.
class EZeroDivide : public Exception {
public:
    EZeroDivide() : Exception("0 による浮動小数点数除算") {}
};

class EInvalidOp : public Exception {
public:
    EInvalidOp() : Exception("不正な浮動小数点数演算命令") {}
};

class EOverflow : public Exception {
public:
    EOverflow() : Exception("浮動小数点数のオーバーフロー") {}
};

// A run that could never finish (temperatures where T + 1 == T) or whose
// integral would need an unbounded number of slices.  Raised before any sample.
class ESweepLimit : public Exception {
public:
    using Exception::Exception;
};
