// The page host's JavaScript side.
