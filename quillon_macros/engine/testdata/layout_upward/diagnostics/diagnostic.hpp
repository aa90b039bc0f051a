#pragma once

#include "syntax/cursor.hpp"
#include "tokens/token.hpp"
#include "utils/span.hpp"
