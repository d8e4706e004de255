// Numbers of the program's resources and of the controls the code
// addresses: the templates both dialogs share. The resource script and the
// C++ code both include this file.
#pragma once

#include "dialog/templates.h"
