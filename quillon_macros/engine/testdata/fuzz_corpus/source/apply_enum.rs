Option<_> => #[serde(skip_serializing_if = "Option::is_none")], &'a str => #[serde(borrow)]
enum E<'a> { A { x: Option<i32>, y: &'a str }, B(Option<Option<u8>>), C }
