
#[derive(DeserializeFromStr)]
#[quillon(crate = "crate::q")]
pub struct Id<'de, T: FromStr + ?Sized, const N: usize = 3>(PhantomData<&'de T>) where T::Err: Display;
