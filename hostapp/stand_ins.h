// The host's stand-ins for the services the library reaches through the global
// access and the factory, family by family. Each holds state a test can set and
// records the calls it got ("Name(arg, ...)"), so that a test can script the host
// and assert on what the library asked. Services whose operations the library does
// not call yet are empty; they grow as the library comes to call them.
#pragma once

#include "hostapp/bureau_stand_ins.h"
#include "hostapp/code_dict_stand_ins.h"
#include "hostapp/declare_stand_ins.h"
#include "hostapp/settings_stand_ins.h"
#include "hostapp/stand_in.h"
#include "hostapp/tax_item_stand_ins.h"
