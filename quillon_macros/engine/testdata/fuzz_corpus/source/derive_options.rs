
#[derive(SerializeDisplay, DeserializeFromStr)]
#[quillon(crate = "::q", crate = "x")] #[quillon] #[quillon = "x"] #[quillon(crate(x))] #[quillon(crat = 1)]
struct S<'de, T>(T) where T: 'de;
