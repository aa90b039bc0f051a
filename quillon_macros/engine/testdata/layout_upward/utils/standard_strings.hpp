// The conversions of the standard strings, for tests only.
#pragma once
