
#[quillon(crate = "::q", unknown)]
enum Colour<T> where T: Copy { Red = 1, Green(T), Blue { x: i32 } }
