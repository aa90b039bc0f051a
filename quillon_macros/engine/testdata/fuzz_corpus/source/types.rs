
struct S<'a, T> where for<'b> &'b T: Into<T>, T: ?Sized + 'a {
    a: impl Fn(&'a mut [T]) -> *const (dyn Send + 'a),
    b: <T as Iterator>::Item,
    c: unsafe extern "C" fn(u8, ...) -> !,
    d: fn(x: u8, _: i8),
    e: r#type::Self_<{ N }, A = B, C: Copy>,
    f: m!(x y z),
    g: (),
}
