"""Building the shipped statistics files and measuring them."""
