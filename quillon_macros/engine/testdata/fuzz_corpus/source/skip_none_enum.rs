ignored tokens (1, 2)
enum E { A(Option<u8>, #[serialize_always] Option<i8>), B { x: Option<[u8; 4]> }, C = 3 }
