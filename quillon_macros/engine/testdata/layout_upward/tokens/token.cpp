#include "tokens/token.hpp"
#include "utils/standard_strings.hpp"
