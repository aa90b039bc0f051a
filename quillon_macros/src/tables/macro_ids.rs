// Generated from engine/src/macros/macro_ids.def by tests/tables.rs.

/// The engine's macro ids, in the order of the macro table.
#[derive(Clone, Copy)]
#[repr(u32)]
// Not every macro of the table goes through the engine.
#[allow(dead_code)]
pub enum MacroId {
    SkipSerializingNone = 0,
    SerdeAs = 1,
    DeserializeFromStr = 2,
    SerializeDisplay = 3,
    ConsumeSerdeAsAttributes = 4,
    Apply = 5,
}
