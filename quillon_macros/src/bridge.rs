//! The call into the C++ engine (`engine/src/boundary/abi.h`).

use std::ffi::c_void;

use proc_macro::TokenStream;

use crate::wire::Encoder;

/// The engine's macro ids, in the order of the macro table.
#[derive(Clone, Copy)]
#[repr(u32)]
pub enum MacroId {
    SkipSerializingNone = 0,
    SerdeAs = 1,
    DeserializeFromStr = 2,
    SerializeDisplay = 3,
    /// Answered by the macro crate itself, without a call.
    #[allow(dead_code)]
    ConsumeSerdeAsAttributes = 4,
    Apply = 5,
}

type Sink = extern "C" fn(context: *mut c_void, data: *const u8, size: usize);

extern "C" {
    fn quillon_expand(
        macro_id: u32,
        args: *const u8,
        args_size: usize,
        item: *const u8,
        item_size: usize,
        sink: Sink,
        context: *mut c_void,
    ) -> i32;
}

/// Copies the engine's answer into the `Vec<u8>` behind `context`.
extern "C" fn collect(context: *mut c_void, data: *const u8, size: usize) {
    // SAFETY: `context` is the `&mut Vec<u8>` passed by `call_engine`, alive
    // for the whole call; `data` points to `size` readable bytes.
    let out = unsafe { &mut *context.cast::<Vec<u8>>() };
    if size > 0 {
        out.extend_from_slice(unsafe { std::slice::from_raw_parts(data, size) });
    }
}

pub fn expand_attribute(id: MacroId, args: TokenStream, item: TokenStream) -> TokenStream {
    let mut encoder = Encoder::new();
    let args = encoder.encode(args);
    let item = encoder.encode(item);
    call_engine(id, &encoder, &args, &item)
}

pub fn expand_derive(id: MacroId, item: TokenStream) -> TokenStream {
    let mut encoder = Encoder::new();
    let item = encoder.encode(item);
    call_engine(id, &encoder, &[], &item)
}

fn call_engine(id: MacroId, encoder: &Encoder, args: &[u8], item: &[u8]) -> TokenStream {
    let mut output: Vec<u8> = Vec::new();
    // SAFETY: both buffers are valid for their lengths during the call, and
    // `collect` only writes to `output` through the context pointer. The
    // engine never unwinds across this function.
    let status = unsafe {
        quillon_expand(
            id as u32,
            args.as_ptr(),
            args.len(),
            item.as_ptr(),
            item.len(),
            collect,
            (&mut output as *mut Vec<u8>).cast::<c_void>(),
        )
    };
    if status != 0 {
        let message = String::from_utf8_lossy(&output);
        panic!("quillon internal error: {message}");
    }
    match encoder.decode(&output) {
        Ok(tokens) => tokens,
        Err(message) => panic!("quillon internal error: {message}"),
    }
}
