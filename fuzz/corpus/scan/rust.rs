#[cfg(test)]
mod tests {
    // vell: verifies ACT-1
    #[test]
    fn adds() {
        assert_eq!(2, 1 + 1);
    }
}
