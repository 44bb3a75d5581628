"""Extraction, cleaning and encoding of the training corpus (data/corpus)."""
