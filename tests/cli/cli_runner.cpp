// SPDX-License-Identifier: MIT
#include "cli_runner.h"

namespace jiami::test {

void CliTest::SetUp() {
    folder_ = std::make_unique<TempFolder>();
    dir_ = folder_->Path();
}

void CliTest::TearDown() {
    folder_.reset();
}

CliRun CliTest::Run(CliCall call) const {
    std::vector<std::string> argv;
    if (!call.env.empty()) {  // env(1) sets them, so that the runner need not know of them
        argv.push_back("/usr/bin/env");
        argv.insert(argv.end(), call.env.begin(), call.env.end());
    }
    argv.push_back(JIAMI_CLI);
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    return RunChild({.argv = std::move(argv),
                     .cwd = call.cwd.empty() ? dir_ : call.cwd,
                     .home = dir_,
                     .input = std::move(call.input),
                     .stdinFile = std::move(call.stdinFile),
                     .stdoutFile = std::move(call.stdoutFile)});
}

}  // namespace jiami::test
