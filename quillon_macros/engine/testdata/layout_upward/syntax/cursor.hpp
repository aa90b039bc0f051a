#pragma once

#include "syntax/cursor.hpp"
#include "tokens/token.hpp"
