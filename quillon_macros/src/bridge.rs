//! The call into the C++ engine (`engine/src/boundary/abi.h`).

use std::ffi::c_void;

use proc_macro::TokenStream;

use crate::wire::Encoder;

// `enum MacroId`, from the engine's table of macros (tests/tables.rs).
include!("tables/macro_ids.rs");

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

/// The engine's answer, filled by `collect`.
#[derive(Default)]
struct Answer {
    bytes: Vec<u8>,
    /// Set when the bytes could not be taken (no memory for them, or a null
    /// pointer with a non-zero size); `bytes` is then incomplete.
    lost: bool,
}

/// Copies the engine's answer into the `Answer` behind `context`.
///
/// This runs inside the engine's call, so it must not unwind into C++: it
/// cannot panic. It reserves the room first with `try_reserve` (which reports
/// failure instead of panicking or aborting), then copies into room it has;
/// when it cannot, it records that the answer was lost and `call_engine`
/// panics after the engine has returned.
extern "C" fn collect(context: *mut c_void, data: *const u8, size: usize) {
    // SAFETY: `context` is the `&mut Answer` passed by `call_engine`, alive
    // and not otherwise borrowed for the whole call.
    let answer = unsafe { &mut *context.cast::<Answer>() };
    if size == 0 {
        return;
    }
    if data.is_null() || answer.bytes.try_reserve(size).is_err() {
        answer.lost = true;
        return;
    }
    // SAFETY: `data` is non-null and points to `size` readable bytes for the
    // duration of this call.
    answer
        .bytes
        .extend_from_slice(unsafe { std::slice::from_raw_parts(data, size) });
}

pub fn expand_attribute(id: MacroId, args: TokenStream, item: TokenStream) -> TokenStream {
    let mut encoder = Encoder::new();
    encoder.encode(args);
    let args_size = encoder.encoded().len();
    encoder.encode(item);
    call_engine(id, &encoder, args_size)
}

pub fn expand_derive(id: MacroId, item: TokenStream) -> TokenStream {
    let mut encoder = Encoder::new();
    encoder.encode(item);
    call_engine(id, &encoder, 0)
}

/// Calls the engine on the encoder's buffers: the arguments are the first
/// `args_size` bytes, the item the rest.
fn call_engine(id: MacroId, encoder: &Encoder, args_size: usize) -> TokenStream {
    let (args, item) = encoder.encoded().split_at(args_size);
    let mut answer = Answer::default();
    // SAFETY: both buffers are valid for their lengths during the call, and
    // `collect` only writes to `answer` through the context pointer. Neither
    // the engine (its entry point is `noexcept`) nor `collect` unwinds.
    let status = unsafe {
        quillon_expand(
            id as u32,
            args.as_ptr(),
            args.len(),
            item.as_ptr(),
            item.len(),
            collect,
            (&mut answer as *mut Answer).cast::<c_void>(),
        )
    };
    if answer.lost {
        panic!("quillon internal error: the engine's answer could not be received");
    }
    if status != 0 {
        let message = String::from_utf8_lossy(&answer.bytes);
        panic!("quillon internal error: {message}");
    }
    match encoder.decode(&answer.bytes) {
        Ok(tokens) => tokens,
        Err(message) => panic!("quillon internal error: {message}"),
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn collect_into(answer: &mut Answer, data: *const u8, size: usize) {
        collect((answer as *mut Answer).cast::<c_void>(), data, size);
    }

    #[test]
    fn collect_copies_the_bytes_and_records_what_it_cannot_take() {
        let mut answer = Answer::default();
        collect_into(&mut answer, b"tokens".as_ptr(), 6);
        collect_into(&mut answer, std::ptr::null(), 0);
        assert_eq!(
            (answer.bytes.as_slice(), answer.lost),
            (&b"tokens"[..], false)
        );

        let mut null_data = Answer::default();
        collect_into(&mut null_data, std::ptr::null(), 4);
        assert!(null_data.lost && null_data.bytes.is_empty());

        // More than can ever be reserved: recorded, not a panic (the bytes
        // are never read).
        let mut too_large = Answer::default();
        collect_into(
            &mut too_large,
            std::ptr::NonNull::dangling().as_ptr(),
            usize::MAX,
        );
        assert!(too_large.lost && too_large.bytes.is_empty());
    }
}
