
enum E<T> where T: Fn(&u8) -> Box<dyn Iterator<Item = T> + Send + 'static> {
    A(#[serde_as(as = "[_; 3]")] [T; 3]),
    B { #[serde_as(r#as = "HashMap<_, Vec<_>>", deserialize_as = "_")] m: HashMap<K, Vec<V>> },
}
