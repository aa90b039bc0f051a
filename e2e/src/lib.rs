//! End-to-end tests of quillon live in tests/.
