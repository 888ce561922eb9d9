// SPDX-License-Identifier: MIT
// Runs the built jiami-cli as a child process, in a temporary folder of its own, and collects
// its exit status, standard output and standard error.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_value.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace jiami::test {

using CliRun = ChildRun;

struct CliCall {
    std::vector<std::string> args{};
    std::optional<std::string> input{};                 // fed through a pipe as standard input
    std::optional<std::filesystem::path> stdinFile{};   // standard input read from this file
    std::optional<std::filesystem::path> stdoutFile{};  // standard output appended to this file
    std::filesystem::path cwd{};                        // default: the folder of the test
    std::vector<std::string> env{};  // NAME=value set for the child, beside the test's own
};

// Each test gets a fresh folder; the child sees it as its working directory and as HOME and
// XDG_CONFIG_HOME, so that no user's settings reach it.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    CliRun Run(CliCall call) const;
    CliRun Run(std::vector<std::string> args) const { return Run(CliCall{std::move(args)}); }

    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    std::string P(const std::string& name) const { return Path(name).string(); }
    // Every name in the test's folder, sorted.
    std::vector<std::string> Names() const { return test::Names(dir_); }

    std::unique_ptr<TempFolder> folder_;
    std::filesystem::path dir_;
};

// The command line as a person would type it, for a failure's trace.
inline std::string CommandLine(const std::vector<std::string>& args) {
    std::string line = "jiami-cli";
    for (const std::string& a : args) {
        line += " " + a;
    }
    return line;
}

// A run that succeeded and wrote one JSON value; a failure is reported and an empty value given.
inline Json ParsedJson(const CliRun& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    std::optional<Json> json = JsonReader::Parse(run.out);
    EXPECT_TRUE(json) << run.out;
    return json.value_or(Json{});
}

}  // namespace jiami::test
