// SPDX-License-Identifier: MIT
#include "cli/CliOutput.h"

#include <cerrno>
#include <cstring>

#include "commands/NumberText.h"
#include "commands/OutputFile.h"

namespace tsc {

void TBufferedOut::Flush()
{
    errno = 0;
    const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size() &&
                         std::fflush(file_) == 0 && !std::ferror(file_);
    buffer_.clear();
    if (!written)
        throw TWriteFailure{errno != 0 ? errno : EIO};
}

void TProgress::Show(double T)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(200))
        return;
    shown_ = now;
    std::fprintf(err_, "\rtsc-sweep: %5.1f %%  T = %s K ", 100.0 * static_cast<double>(count_) / total_,
                 FormatNumber(T, ".").c_str());
    std::fflush(err_);
    visible_ = true;
}

void TProgress::Finish()
{
    if (visible_)
        std::fputs("\r\x1b[K", err_);
    visible_ = false;
}

void ReportWriteFailure(std::FILE* err, int error)
{
    std::fprintf(err, "tsc-sweep: writing the output failed: %s\n", std::strerror(error));
}

bool WriteTextFile(const std::string& path, const std::string& text, std::FILE* err)
{
    const std::string why = WriteFileWhole(path, text);
    if (!why.empty())
        std::fprintf(err, "tsc-fit: cannot write %s: %s\n", path.c_str(), why.c_str());
    return why.empty();
}

} // namespace tsc
