//! The build script's share of Cargo's jobserver (`build/engine.rs`,
//! `job_slots`): which slots it takes without waiting, and that every byte it
//! takes goes back, also when the build unwinds. A named FIFO stands in for
//! Cargo's pipe.
#![cfg(unix)]

#[path = "../build/engine.rs"]
#[allow(dead_code)]
mod engine;

use std::fs::{File, OpenOptions};
use std::io::{Read, Write};
use std::os::unix::io::AsRawFd;
use std::path::PathBuf;
use std::process::Command;

use engine::job_slots::{Server, Slots};

/// A FIFO holding `tokens`, kept open for reading and writing by the
/// returned file so that it stays a live jobserver; its path as text.
fn jobserver(name: &str, tokens: &[u8]) -> (File, String) {
    let path = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join(format!("jobserver-{name}"));
    let _ = std::fs::remove_file(&path);
    let status = Command::new("mkfifo")
        .arg(&path)
        .status()
        .expect("mkfifo runs");
    assert!(status.success());
    let mut holder = OpenOptions::new()
        .read(true)
        .write(true)
        .open(&path)
        .unwrap();
    holder.write_all(tokens).unwrap();
    (holder, path.to_str().unwrap().to_string())
}

#[test]
fn flags_name_the_jobserver_the_way_make_reads_them() {
    let cases: &[(&str, Option<Server>)] = &[
        ("", None),
        ("-j", None),
        (
            "-j --jobserver-fds=8,9 --jobserver-auth=8,9",
            Some(Server::Pipe { read: 8, write: 9 }),
        ),
        (
            "--jobserver-fds=3,4",
            Some(Server::Pipe { read: 3, write: 4 }),
        ),
        // The last one counts.
        (
            "--jobserver-auth=3,4 -j4 --jobserver-auth=fifo:/tmp/js",
            Some(Server::Fifo("/tmp/js")),
        ),
        ("--jobserver-auth=fifo:", None),
        ("--jobserver-auth=-1,-1", None),
        ("--jobserver-auth=8", None),
        ("--jobserver-auth=a,b", None),
    ];
    for (flags, expected) in cases {
        assert_eq!(&Server::parse(flags), expected, "flags `{flags}`");
    }
}

#[test]
fn takes_only_the_free_slots_up_to_the_wanted_count() {
    let (_holder, path) = jobserver("free", b"abc");
    let first = Slots::take(Some(Server::Fifo(&path)), 3, 1);
    assert_eq!(first.count(), 3, "{}", first.describe());
    // One byte is left: a second taker gets it and no more, without waiting.
    let second = Slots::take(Some(Server::Fifo(&path)), 4, 1);
    assert_eq!(second.count(), 2, "{}", second.describe());
    let third = Slots::take(Some(Server::Fifo(&path)), 4, 1);
    assert_eq!(third.count(), 1, "{}", third.describe());
    drop((first, second, third));
    // All of them went back.
    let again = Slots::take(Some(Server::Fifo(&path)), 8, 1);
    assert_eq!(again.count(), 4, "{}", again.describe());
}

#[test]
fn the_bytes_taken_are_the_bytes_given_back() {
    let (mut holder, path) = jobserver("bytes", b"+|+");
    drop(Slots::take(Some(Server::Fifo(&path)), 4, 1));
    let mut back = [0u8; 3];
    holder.read_exact(&mut back).unwrap();
    assert_eq!(&back, b"+|+");
}

#[test]
fn slots_go_back_when_the_build_unwinds() {
    let (_holder, path) = jobserver("unwind", b"ab");
    let unwound = std::panic::catch_unwind(|| {
        let slots = Slots::take(Some(Server::Fifo(&path)), 3, 1);
        assert_eq!(slots.count(), 3);
        std::panic::resume_unwind(Box::new(()));
    });
    assert!(unwound.is_err());
    assert_eq!(Slots::take(Some(Server::Fifo(&path)), 3, 1).count(), 3);
}

#[test]
fn one_wanted_takes_nothing() {
    let (_holder, path) = jobserver("one", b"ab");
    let slots = Slots::take(Some(Server::Fifo(&path)), 1, 4);
    assert_eq!(slots.count(), 1);
    assert_eq!(Slots::take(Some(Server::Fifo(&path)), 3, 1).count(), 3);
}

#[test]
fn without_a_usable_jobserver_the_fallback_count_holds() {
    assert_eq!(Slots::take(None, 4, 2).count(), 2);
    assert_eq!(Slots::take(None, 1, 2).count(), 1);
    // A descriptor that is no pipe, and one that is not open.
    let file = File::open(env!("CARGO_MANIFEST_DIR").to_string() + "/Cargo.toml").unwrap();
    let fd = file.as_raw_fd();
    let not_a_pipe = Slots::take(
        Some(Server::Pipe {
            read: fd,
            write: fd,
        }),
        4,
        2,
    );
    assert_eq!(not_a_pipe.count(), 2, "{}", not_a_pipe.describe());
    let closed = Slots::take(
        Some(Server::Pipe {
            read: 9999,
            write: 9999,
        }),
        4,
        2,
    );
    assert_eq!(closed.count(), 2, "{}", closed.describe());
    let missing = Slots::take(Some(Server::Fifo("/nonexistent/jobserver")), 4, 1);
    assert_eq!(missing.count(), 1, "{}", missing.describe());
}

#[cfg(target_os = "linux")]
#[test]
fn inherited_pipe_descriptors_are_opened_anew_without_waiting() {
    let (holder, _path) = jobserver("fds", b"xy");
    let fd = holder.as_raw_fd();
    let server = || {
        Some(Server::Pipe {
            read: fd,
            write: fd,
        })
    };
    let slots = Slots::take(server(), 4, 1);
    assert_eq!(slots.count(), 3, "{}", slots.describe());
    // The pipe is empty now; this returns rather than waits.
    assert_eq!(Slots::take(server(), 4, 1).count(), 1);
    drop(slots);
    assert_eq!(Slots::take(server(), 4, 1).count(), 3);
}
