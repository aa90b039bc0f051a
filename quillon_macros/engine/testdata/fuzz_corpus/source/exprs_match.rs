
enum E { A = match x { 0 | 1 if y => { 2 } 3..=4 => loop { break 5 }, S { a, .. } => while c {}, [x, y @ ..] => unsafe { 1 }, _ => const { 2 } }, B = async move { 1 }.await as isize, C = for x in y {} , D = 'l: { break 'l 1 }, E = try { 1 } }
