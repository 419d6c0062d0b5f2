#pragma once
// The dialog service: message, ask and confirm dialogs, and the open and save
// choosers, whose chosen paths join the file-system scope before the page
// hears of them. Dialogs asked for while one is open wait their turn, in
// order. Its page script replaces the page's alert and confirm.

#include <memory>

#include "calls/command.h"
#include "shell/app.h"
#include "shell/file_scope.h"

namespace zorva::services {

calls::Service dialog_service(shell::App& app, std::shared_ptr<shell::FileScope> chosen);

}  // namespace zorva::services
