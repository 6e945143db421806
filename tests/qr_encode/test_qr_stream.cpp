// Tests land here with the encoder's unit checks.
